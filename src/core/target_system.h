#pragma once
#include <string_view>

namespace vantorix {

// The operating systems whose rules the agent knows: tables, folders, line endings, names.
enum class TableSystem { kWindows, kMacos, kLinux };

// This build's system personality, set by the build (VANTORIX_SYSTEM). It is usually the system
// the agent runs on, but a Linux build may carry the macOS personality for its tests.
#if defined(VANTORIX_SYSTEM_WINDOWS)
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kWindows;
#elif defined(VANTORIX_SYSTEM_MACOS)
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kMacos;
#elif defined(VANTORIX_SYSTEM_LINUX)
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kLinux;
#else
#error "the build defines one of VANTORIX_SYSTEM_WINDOWS, _MACOS or _LINUX"
#endif

// The line ending of the text files the agent writes (log, identity file).
inline constexpr std::string_view kTextFileNewline =
    THIS_SYSTEM == TableSystem::kWindows ? "\r\n" : "\n";

// The platform's display name: "Windows", "macOS" or "Linux".
inline constexpr std::string_view kSystemDisplayName =
    THIS_SYSTEM == TableSystem::kWindows ? "Windows"
    : THIS_SYSTEM == TableSystem::kMacos ? "macOS"
                                         : "Linux";

}  // namespace vantorix
