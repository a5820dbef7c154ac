#pragma once
#include <string>
#include <string_view>

#include "core/json.h"

namespace vantorix {

// One-line form of every API reply: ", " between items, ": " after keys, ASCII only
// (non-ASCII as \u escapes, surrogate pairs beyond the basic plane).
std::string to_reply_text(const Json& value);

// File form: two-space indentation, one item per line, ASCII only, no final line break.
// `newline` is the platform's text line ending.
std::string to_file_text(const Json& value, std::string_view newline = "\n");

// The most arrays and objects a request body may nest, one inside the other.
inline constexpr int kMaxRequestJsonDepth = 64;

// Parses JSON text; throws std::runtime_error with a readable message on invalid text or on
// more than `max_depth` arrays and objects nested (as read_ordered_json counts them).
Json parse_json(std::string_view text, int max_depth = kMaxRequestJsonDepth);

}  // namespace vantorix
