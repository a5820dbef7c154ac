#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforms/platform_backend.h"

namespace vantorix {

// Reads one environment variable: nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// The process's own environment.
std::optional<std::string> process_environment(const char* name);

// The folders to search for editor extensions on each system, in search order. Each folder is
// listed only when it exists at the moment of the call. JetBrains IDE folders are found by
// listing the JetBrains folder: one that may not be read adds nothing, any other error while
// listing it leaves the call.
std::vector<ExtensionDir> linux_extension_dirs(
    const std::filesystem::path& home,
    const std::function<std::optional<std::string>(const char*)>& getenv);
std::vector<ExtensionDir> macos_extension_dirs(
    const std::filesystem::path& home,
    const std::function<std::optional<std::string>(const char*)>& getenv);
// Windows paths are joined with backslashes as text.
std::vector<ExtensionDir> windows_extension_dirs(
    const std::filesystem::path& home,
    const std::function<std::optional<std::string>(const char*)>& getenv);

// Replaces each %NAME% by the variable's value; a reference to a variable that is not set stays
// as written.
std::string expand_percent_variables(std::string_view text, const EnvLookup& getenv);

}  // namespace vantorix
