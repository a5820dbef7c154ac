// The agent on KDE Plasma Wayland: a headless KWin (Debian 12's Plasma 5.27) on a private session
// D-Bus with a native Qt window titled like a chat site and a terminal, read through a KWin
// script; and the clipboard on a compositor without a data-control protocol, where wl-paste
// would map a focused window of its own. Skipped without kwin_wayland, dbus-daemon and busctl.
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "helpers/bare_compositor.h"
#include "platforms/linux/dbus_bus.h"
#include "platforms/linux/kwin_exchange.h"
#include "platforms/linux/kwin_windows.h"
#include "platforms/process_list.h"
#include "rules/site_rules.h"
#include "support/agent_process.h"
#include "support/fake_programs.h"
#include "support/kwin_session.h"
#include "support/raw_http.h"
#include "support/test_paths.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::KwinSession;
using testing_support::RawReply;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::wait_until;

const std::string kTab = "tab-kde-1";
const std::string kTitle = "ChatGPT - Mozilla Firefox";

// How often `text` occurs in `haystack`.
std::size_t occurrences(const std::string& haystack, const std::string& text) {
  std::size_t n = 0;
  for (auto at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++n;
  }
  return n;
}

class KdePlasmaWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing_support::built_program("vantorix_test_qt_window").empty()) {
      GTEST_SKIP() << "built without the Qt window helper";
    }
    if (auto why = testing_support::kwin_unavailable()) GTEST_SKIP() << *why;
    if (!testing_support::find_on_path("qterminal")) GTEST_SKIP() << "qterminal is not installed";
    kwin_ = std::make_unique<KwinSession>();
    // The Qt window runs as "firefox", so that it counts as a browser window.
    const fs::path browser = helpers_.path() / "firefox";
    fs::copy_file(testing_support::built_program("vantorix_test_qt_window"), browser);
    browser_pid_ = kwin_->start_client({browser.string(), kTitle});
    terminal_pid_ = kwin_->start_client({"qterminal"});
  }

  void TearDown() override {
    if (pid_ > 0) {
      box_.interrupt(pid_);
      EXPECT_EQ(box_.wait_exit(pid_, 10s), 0) << box_.console();
    }
    kwin_.reset();
  }

  // The windows as the back-end reads them from this KWin, in this process.
  std::vector<WindowEntry> listed() {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", kwin_->bus_address());
    ScopedEnv runtime("XDG_RUNTIME_DIR", kwin_->runtime_dir());
    return list_kwin_windows(process_name_of).value_or(std::vector<WindowEntry>{});
  }

  // The listing scripts of process `pid` KWin still has loaded, among its first `n`.
  std::vector<std::string> scripts_left(pid_t pid, int n) {
    std::vector<std::string> left;
    for (int i = 1; i <= n; ++i) {
      const std::string name = "vantorix-listing-" + std::to_string(pid) + "-" + std::to_string(i);
      if (kwin_->script_loaded(name).value_or(true)) left.push_back(name);
    }
    return left;
  }

  void start_agent() {
    ASSERT_TRUE(wait_until([] { return !AgentSandbox::wait_for_port(kAgentPort, 50ms); }, 60s))
        << "another agent holds port " << kAgentPort;
    auto& env = box_.env();
    for (const char* name : {"DISPLAY", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE"}) env.erase(name);
    env["DBUS_SESSION_BUS_ADDRESS"] = kwin_->bus_address();
    env["XDG_RUNTIME_DIR"] = kwin_->runtime_dir();
    env["WAYLAND_DISPLAY"] = kwin_->wayland_display();
    env["XDG_SESSION_TYPE"] = "wayland";
    env["XDG_CURRENT_DESKTOP"] = "KDE";
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 60s)) << box_.console();
  }

  static Json get(const std::string& target, const std::string& header) {
    RawReply r = http_request(kAgentPort, "GET", target, {kAllowedOrigin, header});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json() : Json::object();
  }

  TempDir helpers_{"vantorix-kde-helpers"};
  std::unique_ptr<KwinSession> kwin_;
  pid_t browser_pid_ = 0, terminal_pid_ = 0;
  AgentSandbox box_;
  pid_t pid_ = 0;
};

TEST_F(KdePlasmaWayland, NativeWindowsAreListedWithTheirPidsAndNoScriptStaysLoaded) {
  std::vector<WindowEntry> windows;
  ASSERT_TRUE(wait_until(
      [&] {
        windows = listed();
        auto has = [&](pid_t pid) {
          return std::any_of(windows.begin(), windows.end(),
                             [&](const WindowEntry& w) { return w.pid == pid; });
        };
        return has(browser_pid_) && has(terminal_pid_);
      },
      60s))
      << windows.size() << " windows listed";
  auto browser = std::find_if(windows.begin(), windows.end(),
                              [&](const WindowEntry& w) { return w.pid == browser_pid_; });
  EXPECT_EQ(browser->title, kTitle);
  EXPECT_EQ(browser->process, "firefox");
  auto terminal = std::find_if(windows.begin(), windows.end(),
                               [&](const WindowEntry& w) { return w.pid == terminal_pid_; });
  EXPECT_EQ(terminal->process, "qterminal");
  EXPECT_FALSE(terminal->title.empty());

  // The site check fires on the browser window, by both title rules.
  EXPECT_EQ(apply_browser_tab_rule(windows)["ChatGPT"]["browser"], "firefox");
  EXPECT_EQ(apply_all_windows_rule(windows)["ChatGPT"], kTitle);
  EXPECT_EQ(scripts_left(::getpid(), 100), std::vector<std::string>{});
  // The scripts' files are gone from the private folder, which only its owner may enter.
  for (const auto& entry : fs::directory_iterator(kwin_->runtime_dir())) {
    if (entry.path().filename().string().rfind("vantorix-kwin-", 0) != 0) continue;
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(entry.path())) << entry.path();
  }
}

TEST_F(KdePlasmaWayland, TheAgentSeesTheChatWindowAndAKilledKwinCostsOneWarning) {
  ASSERT_TRUE(
      wait_until([&] { return apply_all_windows_rule(listed()).contains("ChatGPT"); }, 60s));
  ASSERT_NO_FATAL_FAILURE(start_agent());
  EXPECT_THAT(box_.log_text(),
              HasSubstr("]   Desktop: wayland session, compositor kde; window scan sees all "
                        "windows (all) through KWin scripting, clipboard scan "));
  Json coverage = http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin}).json();
  EXPECT_EQ(coverage["compositor"], "kde");
  EXPECT_EQ(coverage["windows"], "all");

  RawReply started =
      http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "Content-Type: application/json"},
                   R"({"session_token": "tok-kde", "tab_id": ")" + kTab + R"("})");
  ASSERT_EQ(started.status, 200) << started.body;
  const std::string secret = started.json().value("secret", "");
  EXPECT_EQ(get("/status", "X-Tab-Id: " + kTab)["ai_tabs"], Json::parse(R"(["ChatGPT"])"));
  EXPECT_EQ(get("/detailed", "X-Agent-Secret: " + secret)["ai_tabs"]["ChatGPT"], kTitle);
  Json environment = get("/environment", "X-Tab-Id: " + kTab);
  EXPECT_EQ(environment["displays"]["source"], "kwin") << environment.dump();
  EXPECT_EQ(environment["displays"]["count"], 1) << environment.dump();

  // Every script the agent loaded so far is unloaded again.
  EXPECT_EQ(scripts_left(pid_, 40), std::vector<std::string>{});
  EXPECT_THAT(box_.log_text(), Not(HasSubstr("KWin window listing")));

  // KWin goes away while a scan runs: one warning however many scans follow, and no stall.
  std::thread scan([] {
    http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: " + kTab});
  });
  kwin_->kill_kwin();
  scan.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get("/status", "X-Tab-Id: " + kTab)["ai_tabs"], Json::array());
  }
  EXPECT_EQ(occurrences(box_.log_text(), "Warning: KWin window listing failed"), 1u)
      << box_.log_text();
}

// A compositor that offers no data-control protocol: wl-paste would map a focused window to
// read the clipboard, so a stand-in that records its calls must never run; without XWayland the
// clipboard is not read at all, and /coverage says so.
TEST(ClipboardWithoutDataControl, WlPasteIsNeverCalled) {
  TempDir runtime("vantorix-bare");
  std::optional<testing_support::BareCompositor> compositor;
  {
    ScopedEnv dir("XDG_RUNTIME_DIR", runtime.path().string());
    compositor.emplace(runtime.path());
  }
  testing_support::FakePrograms tools;
  tools.add_script("wl-paste", "echo \"$@\" >> '" + tools.file("calls").string() +
                                   "'\n"
                                   "printf '# Heading\\n\\n**bold**\\n'\n");
  AgentSandbox box;
  ASSERT_TRUE(wait_until([] { return !AgentSandbox::wait_for_port(kAgentPort, 50ms); }, 60s));
  auto& env = box.env();
  for (const char* name : {"DISPLAY", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE"}) env.erase(name);
  env["PATH"] = tools.dir().string() + ":" + env["PATH"];
  env["XDG_RUNTIME_DIR"] = runtime.path().string();
  env["WAYLAND_DISPLAY"] = compositor->socket();
  env["XDG_SESSION_TYPE"] = "wayland";
  env["XDG_CURRENT_DESKTOP"] = "KDE";  // Plasma 6.5 with an older wl-clipboard
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (runtime.path() / "no-bus").string();
  pid_t pid = box.start();
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 60s)) << box.console();
  EXPECT_THAT(box.log_text(), HasSubstr("clipboard scan cannot read the clipboard\n"));
  EXPECT_EQ(http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin}).json()["clipboard"],
            "none");
  RawReply started =
      http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "Content-Type: application/json"},
                   R"({"session_token": "tok-bare", "tab_id": "tab-bare"})");
  ASSERT_EQ(started.status, 200) << started.body;
  for (int i = 0; i < 3; ++i) {
    Json status =
        http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-bare"}).json();
    EXPECT_EQ(status["markdown_paste_count"], 0);
  }
  EXPECT_FALSE(fs::exists(tools.file("calls"))) << testing_support::read_file(tools.file("calls"));
  box.interrupt(pid);
  EXPECT_EQ(box.wait_exit(pid, 10s), 0) << box.console();
}

}  // namespace
}  // namespace vantorix
