// The tray icon on a real X desktop: the shield in trayer's panel follows the scans, the menu
// shows its emoji in colour and its Quit ends the agent, and a desktop without a tray host leaves
// the agent running without an icon. Run inside `scripts/desktop-session run --tray`; without
// DISPLAY every test is skipped.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "core/json.h"
#include "desktop/window_helper.h"
#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/test_paths.h"
#include "support/tray_probe.h"
#include "support/x_desktop.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::DesktopWithoutTray;
using testing_support::find_on_path;
using testing_support::http_request;
using testing_support::ScreenArea;
using testing_support::TestWindow;
using testing_support::TrayLook;
using testing_support::wait_until;

constexpr const char* kNoTrayWarning = "  ⚠️ System tray not available - tray icon disabled";
constexpr const char* kTrayStarted = "  ✅ Tray icon thread started (non-daemon)";
constexpr const char* kQuitLine = "  🔴 Quit requested from tray";
#if VANTORIX_WITH_DESKTOP
constexpr bool kTrayBuilt = true;
#else
constexpr bool kTrayBuilt = false;
#endif
constexpr const char* kNoTrayBuilt = "built without the desktop components (VANTORIX_WITH_DESKTOP)";
// The menu's two emoji cover about a hundred coloured pixels; grey fallback boxes cover none.
constexpr int kEmojiPixels = 40;
// Generous bounds for a loaded machine; nothing here measures time.
constexpr auto kAgentLimit = 30s;
constexpr auto kTrayLimit = 30s;

using testing_support::window_helper;

fs::path session_script() { return testing_support::source_dir() / "scripts" / "desktop-session"; }

std::optional<std::string> screenshot_tools_missing() {
  for (const char* tool : {"import", "convert"}) {
    if (!find_on_path(tool)) return std::string(tool) + " (ImageMagick) is not installed";
  }
  return std::nullopt;
}

// GET /status, which also runs a scan and so updates the tray; null when there is no reply.
Json status_reply() {
  try {
    auto reply = http_request(PORT, "GET", "/status");
    if (reply.status == 200) return reply.json();
  } catch (const std::exception&) {
  }
  return nullptr;
}

// Asks for /status until `accept` holds for a reply. Paced well below the endpoint's rate
// limit; the last reply comes back either way.
template <typename Accept>
Json poll_status(Accept accept) {
  Json last = nullptr;
  wait_until(
      [&] {
        last = status_reply();
        if (!last.is_null() && accept(last)) return true;
        std::this_thread::sleep_for(1500ms);
        return false;
      },
      kTrayLimit);
  return last;
}

// A fresh folder for the screenshots (mode 0700); empty when it cannot be made.
fs::path make_shots_folder() {
  std::string pattern = (fs::temp_directory_path() / "vantorix-tray-shots-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The agent's tray helper: its child named vantorix-tray, if one runs.
std::optional<pid_t> tray_helper_of(pid_t agent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ..."
    const auto close = line.rfind(')');
    if (close == std::string::npos || line.find("(vantorix-tray)") == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == agent) return static_cast<pid_t>(std::stol(name));
  }
  return std::nullopt;
}

void print_resident_memory(const std::string& setting, pid_t pid) {
  auto kb = testing_support::resident_kb(pid);
  ASSERT_TRUE(kb.has_value()) << "no VmRSS for pid " << pid;
  std::cout << "[  FIGURE  ] agent VmRSS after start-up " << setting << ": " << *kb << " kB\n";
  ::testing::Test::RecordProperty("vmrss_kb", std::to_string(*kb));
  if (auto helper = tray_helper_of(pid)) {
    if (auto helper_kb = testing_support::resident_kb(*helper)) {
      std::cout << "[  FIGURE  ] tray helper VmRSS " << setting << ": " << *helper_kb << " kB\n";
    }
  }
}

class TrayDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kTrayBuilt) GTEST_SKIP() << kNoTrayBuilt;
    if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
    if (auto why = screenshot_tools_missing()) GTEST_SKIP() << *why;
    if (!testing_support::trayer_area()) {
      GTEST_SKIP() << "no tray host on DISPLAY: run inside scripts/desktop-session run --tray";
    }
    ASSERT_FALSE(AgentSandbox::wait_for_port(PORT, 300ms))
        << "another program already answers on port " << PORT;
    shots_ = make_shots_folder();
    ASSERT_FALSE(shots_.empty()) << "cannot make a folder for the screenshots";
    sandbox_.env()["DISPLAY"] = std::getenv("DISPLAY");
  }

  void TearDown() override {
    if (shots_.empty()) return;
    // Screenshots stay for a failed test: the failure messages name them.
    if (HasFailure()) {
      std::cout << "screenshots kept in " << shots_.string() << "\n";
      return;
    }
    std::error_code ec;
    fs::remove_all(shots_, ec);
  }

  // Starts the agent (pid_) and waits until its icon shows the green shield in the tray.
  void start_agent_with_green_icon() {
    pid_ = sandbox_.start();
    ASSERT_TRUE(sandbox_.wait_for_console(kTrayStarted, kAgentLimit)) << sandbox_.console();
    ASSERT_TRUE(AgentSandbox::wait_for_port(PORT, kAgentLimit)) << sandbox_.console();
    // Issues already present would make the colour checks meaningless.
    Json first = status_reply();
    ASSERT_TRUE(!first.is_null() && first["clean"] == true)
        << "the desktop is not clean before the test: " << first.dump();
    TrayLook look = wait_for_look("green-at-start", &TrayLook::shows_green);
    ASSERT_TRUE(look.shows_green()) << "no green shield in the tray: " << look.describe();
    ASSERT_TRUE(icon_area().has_value()) << "no agent window inside the tray's panel";
  }

  // Screenshots until `wanted` holds (each overwriting the last under `name`).
  TrayLook wait_for_look(const std::string& name, bool (TrayLook::*wanted)() const) {
    TrayLook look;
    wait_until(
        [&] {
          look = testing_support::look_at_tray(shots_, name);
          if ((look.*wanted)()) return true;
          std::this_thread::sleep_for(300ms);
          return false;
        },
        kTrayLimit);
    return look;
  }

  // The agent's window embedded in the tray's panel: the icon.
  std::optional<ScreenArea> icon_area() {
    auto tray = testing_support::trayer_area();
    if (!tray) return std::nullopt;
    for (const ScreenArea& area : testing_support::visible_windows_of_class("vantorix")) {
      if (tray->contains(area)) return area;
    }
    return std::nullopt;
  }

  // A visible agent window outside the tray, larger than Qt's helper windows: the menu.
  std::optional<ScreenArea> menu_area() {
    auto tray = testing_support::trayer_area();
    for (const ScreenArea& area : testing_support::visible_windows_of_class("vantorix")) {
      if ((!tray || !tray->contains(area)) && area.width > 20 && area.height > 20) return area;
    }
    return std::nullopt;
  }

  std::unique_ptr<TestWindow> open_window(const std::string& program, const std::string& title) {
    fs::path helper = window_helper();
    if (helper.empty() || !fs::exists(helper)) {
      ADD_FAILURE() << "the test window program is not built";
      return nullptr;
    }
    return std::make_unique<TestWindow>(helper, program, title);
  }

  void stop_agent() {
    sandbox_.interrupt(pid_);
    EXPECT_EQ(sandbox_.wait_exit(pid_, kAgentLimit), std::optional<int>(0)) << sandbox_.console();
  }

  AgentSandbox sandbox_;
  pid_t pid_ = -1;
  fs::path shots_;
};

// Something the scan reports, made by a window of a program with a chosen name and title.
struct Offence {
  const char* label;
  const char* program;
  const char* title;
  const char* reported_in;  // the /status member that lists it
};

void PrintTo(const Offence& offence, std::ostream* out) { *out << offence.label; }

class TrayVerdictTest : public TrayDesktopTest, public ::testing::WithParamInterface<Offence> {};

TEST_P(TrayVerdictTest, ShieldTurnsRedWhileTheOffenceLastsAndGreenAfter) {
  const Offence& offence = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_agent_with_green_icon());

  auto window = open_window(offence.program, offence.title);
  ASSERT_TRUE(window);
  Json seen = poll_status(
      [&](const Json& s) { return s["clean"] == false && !s[offence.reported_in].empty(); });
  ASSERT_TRUE(!seen.is_null() && seen["clean"] == false)
      << "the scan never reported " << offence.label << ": " << seen.dump();
  TrayLook red = wait_for_look("red-while-open", &TrayLook::shows_red);
  EXPECT_TRUE(red.shows_red()) << "the shield did not turn red: " << red.describe();

  window.reset();
  Json clean = poll_status([](const Json& s) { return s["clean"] == true; });
  ASSERT_TRUE(!clean.is_null() && clean["clean"] == true)
      << "the scan still reports issues after the window closed: " << clean.dump();
  TrayLook green = wait_for_look("green-after-close", &TrayLook::shows_green);
  EXPECT_TRUE(green.shows_green()) << "the shield did not turn green again: " << green.describe();

  // An orderly shutdown also ends the tray's loop, so the process can end.
  stop_agent();
  EXPECT_NE(sandbox_.console().find("  ℹ️ Tray icon event loop ended"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayVerdictTest,
                         ::testing::Values(Offence{"a blocked site in a window title", "notes",
                                                   "ChatGPT - New chat", "ai_tabs"},
                                           Offence{"a blocked application by process name",
                                                   "discord", "Lecture notes", "blocked_apps"}),
                         [](const ::testing::TestParamInfo<Offence>& info) {
                           return std::string(info.param.reported_in);
                         });

// With a session the monitor thread scans by itself: the shield follows without any request.
TEST_F(TrayDesktopTest, SessionMonitorScansTurnTheShieldWithoutRequests) {
  ASSERT_NO_FATAL_FAILURE(start_agent_with_green_icon());
  auto started = http_request(PORT, "POST", "/start", {"Content-Type: application/json"},
                              std::string(R"({"session_token": "tray-test"})"));
  ASSERT_EQ(started.status, 200) << started.raw;

  auto window = open_window("notes", "ChatGPT - New chat");
  ASSERT_TRUE(window);
  TrayLook red = wait_for_look("red-from-monitor", &TrayLook::shows_red);
  EXPECT_TRUE(red.shows_red()) << "the monitor's scans did not turn the shield red: "
                               << red.describe() << "\n"
                               << sandbox_.console();
  window.reset();
  TrayLook green = wait_for_look("green-from-monitor", &TrayLook::shows_green);
  EXPECT_TRUE(green.shows_green())
      << "the monitor's scans did not turn the shield green: " << green.describe();
  stop_agent();
}

TEST_F(TrayDesktopTest, QuitFromTheMenuEndsTheAgentAtOnceWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(start_agent_with_green_icon());
  print_resident_memory("with the tray icon shown", pid_);

  auto icon = icon_area();
  ASSERT_TRUE(icon.has_value());
  // A click that lands while the icon is still being embedded can be lost: try again.
  std::optional<ScreenArea> menu;
  for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
    ASSERT_TRUE(testing_support::click_at(icon->centre_x(), icon->centre_y(), 3));
    wait_until(
        [&] {
          menu = menu_area();
          return menu.has_value();
        },
        5s);
  }
  ASSERT_TRUE(menu.has_value()) << "right-clicking the icon opened no menu";

  // The entries' emoji are drawn in colour; without a colour emoji font they become grey boxes.
  // The pointer leaves the menu first, so no highlighted entry adds its colour.
  ASSERT_TRUE(
      testing_support::move_pointer_to(std::max(0, menu->x - 60), menu->y + menu->height + 60));
  const fs::path shot = shots_ / "menu-open.png";
  ASSERT_TRUE(testing_support::take_screenshot(shot));
  const auto coloured = testing_support::count_coloured_pixels(shot, *menu);
  ASSERT_TRUE(coloured.has_value()) << "cannot read " << shot;
  EXPECT_GE(*coloured, kEmojiPixels)
      << "the menu shows no coloured emoji (is fonts-noto-color-emoji installed?): screenshot "
      << shot << ", menu at " << menu->width << "x" << menu->height << "+" << menu->x << "+"
      << menu->y;

  // "❌ Quit" is the menu's last entry: its row fills the bottom of the menu, a row being far
  // taller than the menu's frame.
  ASSERT_TRUE(testing_support::click_at(menu->centre_x(), menu->y + menu->height - 8, 1));
  EXPECT_EQ(sandbox_.wait_exit(pid_, kAgentLimit), std::optional<int>(0)) << sandbox_.console();

  const std::string console = sandbox_.console();
  const auto quit = console.find(kQuitLine);
  ASSERT_NE(quit, std::string::npos) << console;
  // Quit ends the process at once: no clean-up, no loop-ended line, nothing logged after it.
  EXPECT_EQ(console.find("\n[", quit), std::string::npos) << console;
  EXPECT_EQ(console.find("  Cleaning up..."), std::string::npos) << console;
  EXPECT_FALSE(AgentSandbox::wait_for_port(PORT, 500ms)) << "the API still answers after Quit";
}

TEST(TrayWithoutHostTest, AgentWarnsOnceAndServesTheApi) {
  if (!kTrayBuilt) GTEST_SKIP() << kNoTrayBuilt;
  if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
  for (const char* tool : {"Xvfb", "openbox"}) {
    if (!find_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  ASSERT_FALSE(AgentSandbox::wait_for_port(PORT, 300ms))
      << "another program already answers on port " << PORT;
  DesktopWithoutTray desktop(session_script());
  ASSERT_FALSE(desktop.display().empty()) << desktop.error();

  AgentSandbox sandbox;
  sandbox.env()["DISPLAY"] = desktop.display();
  sandbox.env()["XDG_RUNTIME_DIR"] = desktop.runtime_dir();
  pid_t pid = sandbox.start();
  ASSERT_TRUE(AgentSandbox::wait_for_port(PORT, kAgentLimit)) << sandbox.console();

  auto ping = http_request(PORT, "GET", "/ping");
  EXPECT_EQ(ping.status, 200) << ping.raw;
  // A scan reports to a tray that never started: nothing to update, nothing may break.
  auto status = http_request(PORT, "GET", "/status");
  EXPECT_EQ(status.status, 200) << status.raw;
  print_resident_memory("without a tray host", pid);

  sandbox.interrupt(pid);
  EXPECT_EQ(sandbox.wait_exit(pid, kAgentLimit), std::optional<int>(0)) << sandbox.console();
  const std::string console = sandbox.console();
  const auto warning = console.find(kNoTrayWarning);
  EXPECT_NE(warning, std::string::npos) << console;
  EXPECT_EQ(console.find(kNoTrayWarning, warning + 1), std::string::npos) << console;
  EXPECT_NE(console.find("  Tray icon initialized"), std::string::npos) << console;
  EXPECT_EQ(console.find(kTrayStarted), std::string::npos) << console;
  EXPECT_NE(console.find("  Agent stopped."), std::string::npos) << console;
}

}  // namespace
}  // namespace vantorix
