#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vantorix {

// One top-level window as a back-end lists it.
struct WindowEntry {
  std::optional<std::string> wid;    // Linux: the window tool's identifier, as printed
  std::optional<std::int64_t> hwnd;  // Windows: the native handle
  std::string title;                 // never empty
  std::string title_lower;
  std::string process;  // owning process's name, lower case; "" when unknown
  std::optional<std::int64_t> pid;
};

}  // namespace vantorix
