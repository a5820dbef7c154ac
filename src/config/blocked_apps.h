#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "core/target_system.h"

namespace vantorix {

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
