#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "platforms/platform_backend.h"
#include "platforms/process_list.h"

namespace vantorix {

// The AppleScript that asks System Events for the windows of every foreground process. Each
// item it returns is "pid|process name|window title"; osascript prints the list on one line
// with its items separated by ", ".
extern const std::string_view kWindowScript;

// The windows in the window script's printed list (already decoded). Items that are not
// "number|name|title" with a non-empty title are skipped; a title keeps any further "|", but
// a title holding ", " is cut there, since that is also the item separator.
std::vector<WindowEntry> parse_window_script_output(std::string_view text);

// One entry per running browser process of `browsers`, titled with the process's name: what
// the title scans see when the window script yields nothing. A failing listing ends the walk
// quietly with the entries found so far.
std::vector<WindowEntry> browser_process_windows(ProcessSource& processes,
                                                 std::span<const std::string_view> browsers);

struct MacosWindows {
  std::vector<WindowEntry> windows;
  // The window script listed at least one window. A script that the privacy settings refuse
  // either fails (System Events may not be controlled) or lists nothing (the windows of other
  // programs may not be read); the exam's own browser window is always there otherwise.
  bool script_saw_windows = false;
};

// The windows from the window script (10 s), or the browser processes when it yields none. A
// missing osascript or a time-out is logged; a program that cannot be started for another
// reason throws std::runtime_error.
MacosWindows list_macos_windows(ProcessSource& processes,
                                std::span<const std::string_view> browsers);

}  // namespace vantorix
