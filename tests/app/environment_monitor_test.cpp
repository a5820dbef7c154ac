// The environment monitor runs beside the scans: while its check hangs (a stuck xrandr or
// loginctl), the scan thread keeps scanning and no second check starts.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/environment_tick.h"
#include "app/monitor.h"
#include "core/state.h"
#include "monitoring/environment_watch.h"
#include "monitoring/scanner.h"
#include "platforms/platform_backend.h"
#include "support/quiet_backend.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

// A back-end that finds nothing, whose display check waits until the test lets it go.
class HangingDisplays : public testing_support::QuietBackend {
 public:
  DisplayLayout display_layout() override {
    std::unique_lock<std::mutex> g(lock_);
    ++started_;
    changed_.notify_all();
    changed_.wait(g, [&] { return released_; });
    ++finished_;
    changed_.notify_all();
    DisplayLayout layout;
    layout.source = "xrandr";
    layout.monitors.push_back({"M0", 0, 0, 100, 100, true, 1, ""});
    return layout;
  }

  // Waits (at most a minute, against a hang) until `done` holds; the state is read under the lock.
  template <typename Done>
  bool wait(Done done) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, 60s, [&] { return done(started_, finished_); });
  }
  void release() {
    std::lock_guard<std::mutex> g(lock_);
    released_ = true;
    changed_.notify_all();
  }
  int started() {
    std::lock_guard<std::mutex> g(lock_);
    return started_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool released_ = false;
  int started_ = 0;
  int finished_ = 0;
};

std::atomic<int> g_scans{0};

TEST(EnvironmentMonitor, AHangingCheckNeverHoldsUpTheScans) {
  HangingDisplays backend;
  set_platform_for_testing(&backend);
  set_scan_listener([](bool) { ++g_scans; });
  state().start_exam("token", "secret");
  std::atomic<bool> running{true};
  const auto go_on = [&] { return running.load(); };
  std::thread environment([&] { environment_monitor(5ms, go_on); });
  std::thread scans([&] { background_monitor(5ms, go_on); });

  // The session's first look starts at once and hangs.
  ASSERT_TRUE(backend.wait([](int started, int) { return started == 1; }));
  const int before = g_scans.load();
  bool scanned = false;
  for (int i = 0; i < 6000 && !scanned; ++i) {  // at most a minute, against a hang
    scanned = g_scans.load() >= before + 5;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(scanned) << "scans while the check hung: " << g_scans.load() - before;
  EXPECT_EQ(backend.started(), 1) << "one check in flight at a time";

  backend.release();
  EXPECT_TRUE(backend.wait([](int, int finished) { return finished == 1; }));
  running = false;
  environment.join();
  scans.join();
  EXPECT_EQ(backend.started(), 1) << "the next look waits for the cadence's 15 s";
  StateSnapshot s = state().snapshot();
  EXPECT_EQ(environment_watch().changes(s.session_number, true).changes, Json::array());
  state().stop_exam();
  set_platform_for_testing(nullptr);
}

}  // namespace
}  // namespace vantorix
