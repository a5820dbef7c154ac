#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforms/platform_backend.h"
#include "platforms/tool_text.h"

namespace vantorix {

// One window as a window tool printed it, before its process is looked up.
struct ListedWindow {
  std::string wid;
  std::string title;
  std::optional<std::int64_t> pid;

  bool operator==(const ListedWindow&) const = default;
};

// Windows from `wmctrl -lp` output (already decoded): id, desktop, pid, client machine, then
// the title with its inner spacing kept. Lines with fewer fields and windows without a process
// id (0) are left out. Throws std::runtime_error when a process-id field is not a number.
std::vector<ListedWindow> parse_wmctrl_windows(std::string_view text);

// Window ids from `xdotool search` output, one per non-blank line, unchanged.
std::vector<std::string> parse_window_ids(std::string_view text);

// Looks a process's name up by id: nothing when it has gone or denies access.
using ProcessNameLookup = std::function<std::optional<std::string>(std::int64_t)>;

// The record for a listed window; `process` is the owner's name in lower case, "" when
// there is no process id or no name.
WindowEntry make_window_entry(ListedWindow window, const ProcessNameLookup& name_of);

}  // namespace vantorix
