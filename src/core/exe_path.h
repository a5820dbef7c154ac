#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace vantorix {

// Full path of the running executable, or nothing when the system cannot tell.
std::optional<std::filesystem::path> executable_path();

// `path` without the " (deleted)" that Linux appends to the link of an executable file that was
// replaced or removed while it runs.
std::string without_deleted_suffix(std::string path);

// The folder that holds the running executable.
std::optional<std::filesystem::path> executable_dir();

}  // namespace vantorix
