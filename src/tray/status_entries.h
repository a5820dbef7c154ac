#pragma once
#include "core/state.h"

namespace vantorix {

// The menu's Status action on every system: one snapshot of the session, logged as three
// entries (status, screenshots, violations).
void log_tray_status(State& state_ref);

}  // namespace vantorix
