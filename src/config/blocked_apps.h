#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace vantorix {

// The operating systems that carry tables of their own.
enum class TableSystem { kWindows, kMacos, kLinux };

// This build's system; every system other than Windows and macOS uses the Linux tables.
#if defined(_WIN32)
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kWindows;
#elif defined(__APPLE__)
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kMacos;
#else
inline constexpr TableSystem THIS_SYSTEM = TableSystem::kLinux;
#endif

// One process name (as the system's process listing reports it) and its application.
struct BlockedAppRow {
  std::string_view process;
  std::string_view name;
};

// One system's pair of process tables.
struct ProcessTables {
  std::span<const BlockedAppRow> blocked_apps;
  std::span<const std::string_view> ignore_processes;
};

ProcessTables process_tables_for(TableSystem system);

// This build's system's tables.
extern const std::span<const BlockedAppRow> BLOCKED_APPS;
extern const std::span<const std::string_view> IGNORE_PROCESSES;

// Rows of BLOCKED_APPS: the number of tracked applications shown at start-up.
std::size_t blocked_app_count();

}  // namespace vantorix
