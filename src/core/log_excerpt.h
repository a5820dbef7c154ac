#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantorix {

// How much of a client's text one log entry may quote.
inline constexpr std::size_t kLogExcerptBytes = 300;

// How many characters of one outside value (a name, title, host or caption another program
// chose) a log entry shows.
inline constexpr std::size_t kLogValueChars = 120;

// Client text made fit for the console and the log: invalid UTF-8 becomes U+FFFD, control
// characters and bidirectional overrides become visible escapes (\x1b, \u009b, \u202e), so
// nothing a client sends can drive a terminal, start a line of its own or reorder one; and text
// beyond `max_bytes` (counted after escaping, cut between characters) is left off, marked by
// "…(cut, N bytes)" with N the original length.
std::string excerpt_for_log(std::string_view text, std::size_t max_bytes = kLogExcerptBytes);

// One value that came from outside the agent (an extension's name, a window title, a process
// name, a host, a profile folder, a KWin caption), escaped as excerpt_for_log does and cut to
// kLogValueChars characters of its escaped form, "…" marking a cut. Every log line that quotes
// such a value quotes it through this, so no value can forge a line of the log.
std::string log_value(std::string_view text);

}  // namespace vantorix
