#include "app/monitor.h"

#include <thread>

#include "app/environment_tick.h"
#include "core/error_text.h"
#include "core/logger.h"
#include "core/state.h"
#include "monitoring/scanner.h"
#include "platforms/thread_name.h"

namespace vantorix {

void background_monitor(std::chrono::milliseconds pace, const std::function<bool()>& running) {
  while (running()) {
    std::this_thread::sleep_for(pace);
    try {
      if (state().exam_active()) {
        Json result = full_scan();
        if (!result["clean"].get<bool>() || result["screenshot_detected"].get<bool>() ||
            !result["markdown_paste"].is_null()) {
          print_scan(result);
        }
      }
    } catch (...) {
      log("  Warning: Monitor error: " + error_text(std::current_exception()));
    }
  }
}

void start_background_monitor() {
  const auto running = [] { return state().server_running(); };
  std::thread monitor([running] {
    name_this_thread("BackgroundMonit");  // 15 characters at most
    background_monitor(std::chrono::seconds(3), running);
  });
  monitor.detach();
  std::thread environment([running] {
    name_this_thread("EnvironmentMoni");
    environment_monitor(std::chrono::seconds(1), running);
  });
  environment.detach();
}

}  // namespace vantorix
