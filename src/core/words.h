#pragma once
#include <string_view>
#include <vector>

namespace vantorix {

// The words of one line: the runs of characters between spaces and tabs, in order.
std::vector<std::string_view> split_words(std::string_view line);

}  // namespace vantorix
