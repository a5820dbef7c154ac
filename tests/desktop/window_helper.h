#pragma once
#include <filesystem>

namespace vantorix::testing_support {

// The small X11 program that opens a window with a chosen title (built with the desktop tests).
inline std::filesystem::path window_helper() { return VANTORIX_TEST_WINDOW_BINARY; }

}  // namespace vantorix::testing_support
