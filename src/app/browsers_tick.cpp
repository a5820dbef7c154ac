#include "app/browsers_tick.h"

#include "core/state.h"
#include "monitoring/browsers_check.h"

namespace vantorix {

void browsers_tick(BrowsersCadence& cadence) {
  StateSnapshot s = state().snapshot();
  if (!cadence.due(s.session_number, s.exam_active, std::chrono::steady_clock::now())) return;
  check_browsers_for_session();
}

}  // namespace vantorix
