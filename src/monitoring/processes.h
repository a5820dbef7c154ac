#pragma once
#include "core/json.h"
#include "platforms/process_list.h"

namespace vantorix {

// BlockedAppHit list {process, name, pid}: first listed process per display name wins.
Json scan_processes(ProcessSource& source);
Json scan_processes();

}  // namespace vantorix
