#include "app/environment_tick.h"

#include <thread>

#include "app/browsers_tick.h"
#include "core/error_text.h"
#include "core/logger.h"
#include "core/state.h"
#include "monitoring/environment_watch.h"

namespace vantorix {

bool EnvironmentCadence::due(std::uint64_t session, bool active,
                             std::chrono::steady_clock::time_point now) {
  if (!active) {
    session_.reset();
    return false;
  }
  if (session_ == session && now - last_ < kInterval) return false;
  session_ = session;
  last_ = now;
  return true;
}

void environment_tick(EnvironmentCadence& cadence) {
  StateSnapshot s = state().snapshot();
  if (!cadence.due(s.session_number, s.exam_active, std::chrono::steady_clock::now())) return;
  check_environment_for_session();
}

void environment_monitor(std::chrono::milliseconds tick, const std::function<bool()>& running) {
  EnvironmentCadence cadence;
  BrowsersCadence browsers;
  while (running()) {
    std::this_thread::sleep_for(tick);
    try {
      environment_tick(cadence);
    } catch (...) {
      log("  Warning: Environment monitor error: " + error_text(std::current_exception()));
    }
    // The browsers' files are read on this thread too, beside the scans.
    try {
      browsers_tick(browsers);
    } catch (...) {
      log("  Warning: Browser monitor error: " + error_text(std::current_exception()));
    }
  }
}

}  // namespace vantorix
