#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantorix {

// File name of the agent's desktop entry.
inline constexpr std::string_view kDesktopEntryName = "vantorix-agent.desktop";

// The program path as one argument of an Exec line: quoted when it holds a reserved
// character, `%` doubled, and backslashes escaped for the string value.
std::string exec_argument(std::string_view program);

// Why `text` may not go into the desktop entry (a control character would start a new line
// or hide one), or nothing when it may. `what` names the text in the answer.
std::optional<std::string> unsafe_entry_text(std::string_view text, std::string_view what);

// The ten lines of the desktop entry that opens `protocol` links with `exe_path`. Callers
// check both texts with unsafe_entry_text first.
std::string desktop_entry_text(std::string_view exe_path, std::string_view protocol);

}  // namespace vantorix
