#pragma once
#include <filesystem>

#include "support/test_paths.h"

namespace vantorix::testing_support {

// The small X11 program that opens a window with a chosen title (built with the desktop tests).
inline std::filesystem::path window_helper() { return built_program("vantorix_test_window"); }

}  // namespace vantorix::testing_support
