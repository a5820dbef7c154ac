#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantorix {

// How much of a client's text one log entry may quote.
inline constexpr std::size_t kLogExcerptBytes = 300;

// Client text made fit for the console and the log: invalid UTF-8 becomes U+FFFD, control
// characters become visible escapes (\x1b, \u009b), so nothing a client sends can drive a
// terminal; and text beyond `max_bytes` (counted after escaping, cut between characters) is left
// off, marked by "…(cut, N bytes)" with N the original length.
std::string excerpt_for_log(std::string_view text, std::size_t max_bytes = kLogExcerptBytes);

}  // namespace vantorix
