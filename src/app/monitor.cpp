#include "app/monitor.h"

#include <chrono>
#include <thread>

#include "app/browsers_tick.h"
#include "app/environment_tick.h"
#include "core/error_text.h"
#include "core/logger.h"
#include "core/state.h"
#include "monitoring/scanner.h"
#include "platforms/thread_name.h"

namespace vantorix {

void background_monitor() {
  EnvironmentCadence environment;
  BrowsersCadence browsers;
  while (state().server_running()) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    try {
      if (state().exam_active()) {
        Json result = full_scan();
        if (!result["clean"].get<bool>() || result["screenshot_detected"].get<bool>() ||
            !result["markdown_paste"].is_null()) {
          print_scan(result);
        }
        environment_tick(environment);
        browsers_tick(browsers);
      }
    } catch (...) {
      log("  Warning: Monitor error: " + error_text(std::current_exception()));
    }
  }
}

void start_background_monitor() {
  std::thread monitor([] {
    name_this_thread("BackgroundMonit");  // 15 characters at most
    background_monitor();
  });
  monitor.detach();
}

}  // namespace vantorix
