#pragma once
#include <filesystem>
#include <string_view>

namespace vantorix::testing_support {

// Where this checkout and this build are, and where the build put its programs. A source that the
// build generates defines them: compiled into the tests themselves, a path of the clone would make
// their objects differ from one clone to the next, and ccache could reuse none of them.
std::filesystem::path source_dir();
std::filesystem::path binary_dir();
// A program that this build makes, by its target name ("vantorix-agent", "vantorix-tray"); an
// empty path where this build makes none of that name.
std::filesystem::path built_program(std::string_view target);

}  // namespace vantorix::testing_support
