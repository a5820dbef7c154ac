#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorix {

// Helpers for reading what the back-ends' external programs print.

// `text` with white space removed at both ends.
std::string_view trim_space(std::string_view text);

// The first line of a program's output, with white space removed at both ends.
std::string first_line(std::string_view text);

// A decimal number made of digits only; nothing for any other text.
std::optional<std::int64_t> parse_decimal(std::string_view text);

}  // namespace vantorix
