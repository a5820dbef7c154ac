#pragma once
#include <string_view>

namespace vantorix {

// Whether `name` is an executable file in one of the folders of `search_path` (a PATH value;
// an empty entry is the current folder), as the process runner would find it.
bool program_on_search_path(std::string_view name, std::string_view search_path);

// The same for this process's PATH.
bool program_on_path(std::string_view name);

}  // namespace vantorix
