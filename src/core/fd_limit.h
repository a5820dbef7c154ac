#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace vantorix {

// Raises the soft limit on open files to the hard limit, so that many client connections cannot
// leave the detectors without descriptors. Answers the error's text when that fails.
std::optional<std::string> raise_open_file_limit();

// The soft limit on open files now in force (a large number when there is none).
std::size_t open_file_limit();

}  // namespace vantorix
