#pragma once
#include <string_view>
#include <vector>

namespace vantorix {

// The words of one line: the runs of characters between spaces and tabs, in order.
std::vector<std::string_view> split_words(std::string_view line);

// Splits the first line off `text` (without its '\n') and leaves the rest in `text`.
std::string_view take_line(std::string_view& text);

}  // namespace vantorix
