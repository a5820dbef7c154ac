// The X server goes away under a running agent with an active session: the agent logs one line,
// keeps answering and scanning, and its tray comes back once a new X server answers on the same
// display. The test runs its own Xvfb and trayer, so it can kill them; it needs no desktop of
// its own, only the programs.
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "core/json.h"
#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/temp_dir.h"
#include "support/tray_probe.h"
#include "tray/display_probe.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::ChildProcess;
using testing_support::find_on_path;
using testing_support::http_request;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::wait_until;

constexpr const char* kLost =
    "  ⚠️ Tray icon lost (its display went away) - it comes back when a display answers";
constexpr const char* kRestored = "  ✅ Tray icon restored";
constexpr const char* kLoopStarting = "  🔧 Starting tray icon event loop...";
constexpr auto kLimit = 60s;

// A display number nothing uses: no socket and no lock file.
std::optional<int> free_display_number(int from = 70) {
  for (int n = from; n < 200; ++n) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
      return n;
    }
  }
  return std::nullopt;
}

// Xvfb on `display` with trayer as the tray host, each killed by its pid.
class PrivateDesktop {
 public:
  explicit PrivateDesktop(const std::string& display) : display_(display) {
    xvfb_ = std::make_unique<ChildProcess>(
        *find_on_path("Xvfb"),
        // -noreset: by default the server resets when its last client leaves, and a client
        // connecting meanwhile (trayer, right after the probe below) is refused.
        std::vector<std::string>{"Xvfb", display_, "-screen", "0", "1280x800x24", "-nolisten",
                                 "tcp", "-noreset"});
    ScopedEnv env("DISPLAY", display_);
    if (!wait_until([] { return x_display_reachable(); }, kLimit)) {
      failure_ = "Xvfb did not answer on " + display_ +
                 (xvfb_->running() ? " (still running)" : " (it ended)");
      return;
    }
    trayer_ = std::make_unique<ChildProcess>(
        *find_on_path("trayer"),
        std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                 "pixel", "--width", "200", "--height", "32", "--SetDockType",
                                 "true", "--transparent", "false"});
    ready_ = wait_until([] { return testing_support::trayer_area().has_value(); }, kLimit);
    if (!ready_) {
      failure_ = "trayer showed no panel on " + display_ +
                 (trayer_->running() ? " (still running)" : " (it ended)");
    }
  }
  // A server still running here is stopped and its display's files go with it; a server killed
  // as a crash keeps them, as a crashed one would (the next server on the display replaces them).
  ~PrivateDesktop() {
    trayer_.reset();
    if (!xvfb_->running()) return;
    xvfb_->stop();
    const std::string number = display_.substr(1);
    std::error_code ignored;
    fs::remove("/tmp/.X11-unix/X" + number, ignored);
    fs::remove("/tmp/.X" + number + "-lock", ignored);
  }
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;
  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  // The X server dies at once, as when it crashes.
  void kill_server() {
    xvfb_->stop();
    trayer_.reset();
  }

 private:
  std::string display_;
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<ChildProcess> trayer_;
  bool ready_ = false;
  std::string failure_;
};

std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(DisplayLossTest, AgentOutlivesItsXServerAndTheTrayComesBack) {
#if !VANTORIX_WITH_DESKTOP
  GTEST_SKIP() << "built without the desktop components (VANTORIX_WITH_DESKTOP)";
#endif
  for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
    if (!find_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  ASSERT_FALSE(AgentSandbox::wait_for_port(PORT, 300ms))
      << "another program already answers on port " << PORT;
  // A display that does not come up on a loaded machine is given up for the next free one, once.
  std::string display;
  std::unique_ptr<PrivateDesktop> desktop;
  std::string failures;
  int from = 70;
  for (int attempt = 0; attempt < 2 && !(desktop && desktop->ready()); ++attempt) {
    auto number = free_display_number(from);
    ASSERT_TRUE(number.has_value()) << "no free display number";
    display = ":" + std::to_string(*number);
    from = *number + 1;
    desktop.reset();
    desktop = std::make_unique<PrivateDesktop>(display);
    failures += desktop->failure() + "; ";
  }
  ASSERT_TRUE(desktop->ready()) << failures;
  TempDir runtime("vantorix-runtime");
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);

  AgentSandbox sandbox;
  sandbox.env()["DISPLAY"] = display;
  sandbox.env()["XDG_RUNTIME_DIR"] = runtime.path().string();
  const pid_t pid = sandbox.start();
  ASSERT_TRUE(sandbox.wait_for_console(kLoopStarting, kLimit)) << sandbox.console();
  ASSERT_TRUE(AgentSandbox::wait_for_port(PORT, kLimit)) << sandbox.console();
  auto started = http_request(PORT, "POST", "/start", {"Content-Type: application/json"},
                              std::string(R"({"session_token": "display-loss"})"));
  ASSERT_EQ(started.status, 200) << started.raw;

  desktop->kill_server();
  ASSERT_TRUE(sandbox.wait_for_console(kLost, kLimit)) << sandbox.console();

  // Still serving and scanning without a display; the session stays active.
  auto health = http_request(PORT, "GET", "/health");
  EXPECT_EQ(health.status, 200) << health.raw;
  auto status = http_request(PORT, "GET", "/status");
  ASSERT_EQ(status.status, 200) << status.raw;
  EXPECT_EQ(status.json()["exam_active"], true) << status.raw;
  EXPECT_TRUE(status.json().contains("clean")) << status.raw;
  // Time for several display probes to fail: the loss is still logged once.
  std::this_thread::sleep_for(8s);
  EXPECT_FALSE(testing_support::process_ended(pid)) << sandbox.console();
  EXPECT_EQ(count_of(sandbox.console(), kLost), 1u) << sandbox.console();

  desktop = std::make_unique<PrivateDesktop>(display);
  ASSERT_TRUE(desktop->ready()) << "the second start: " << desktop->failure();
  ASSERT_TRUE(sandbox.wait_for_console(kRestored, kLimit)) << sandbox.console();
  {
    ScopedEnv env("DISPLAY", display);
    const bool in_tray = wait_until(
        [] {
          auto tray = testing_support::trayer_area();
          if (!tray) return false;
          for (const auto& area : testing_support::visible_windows_of_class("vantorix")) {
            if (tray->contains(area)) return true;
          }
          return false;
        },
        kLimit);
    EXPECT_TRUE(in_tray) << "no agent icon in the new tray";
  }
  auto again = http_request(PORT, "GET", "/status");
  EXPECT_EQ(again.status, 200) << again.raw;

  sandbox.interrupt(pid);
  EXPECT_EQ(sandbox.wait_exit(pid, kLimit), std::optional<int>(0)) << sandbox.console();
  EXPECT_EQ(count_of(sandbox.console(), kLost), 1u) << sandbox.console();
  EXPECT_NE(sandbox.console().find("  Agent stopped."), std::string::npos) << sandbox.console();
}

}  // namespace
}  // namespace vantorix
