#pragma once
#include <filesystem>
#include <optional>

namespace vantorix {

// Full path of the running executable, or nothing when the system cannot tell.
std::optional<std::filesystem::path> executable_path();

// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_dir();

}  // namespace vantorix
