#include "tray/status_entries.h"

#include <string>

#include "core/logger.h"

namespace vantorix {

void log_tray_status(State& state_ref) {
  const StateSnapshot snap = state_ref.snapshot();
  log(std::string("\n📊 Status: ") + (snap.exam_active ? "Active" : "Idle"));
  log("   Screenshots: " + std::to_string(snap.screenshot_count));
  log("   Violations: " + std::to_string(snap.violations.size()));
}

}  // namespace vantorix
