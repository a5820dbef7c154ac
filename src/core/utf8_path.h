#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace vantorix {

// Paths are UTF-8 text inside the agent. Building a path from a plain string would read it in
// the system's narrow code page on Windows (mangling non-ASCII user names); a char8_t string is
// taken as UTF-8 everywhere and reaches the system as UTF-16 there.
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text.
inline std::string path_text(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vantorix
