// GET /browsers against real browsers on a real X desktop: Debian's Chromium and Firefox ESR,
// each with a fresh profile in the agent's own home, an exam page in front and a page titled like
// ChatGPT in a background tab. The window title shows only the exam; the browsers' own session
// files show the other tab. Run inside scripts/desktop-session; skipped without DISPLAY or
// without the browsers.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platforms/process_runner.h"
#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/temp_dir.h"
#include "support/x_desktop.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::ChildProcess;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;
using testing_support::wait_until;

const std::string kTab = "tab-browsers-1";

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The entries of a list whose member `key` is `value`.
Json with(const Json& list, const std::string& key, const Json& value) {
  Json out = Json::array();
  for (const Json& item : list) {
    if (item.contains(key) && item[key] == value) out.push_back(item);
  }
  return out;
}

class BrowsersDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
    box_.env()["DISPLAY"] = std::getenv("DISPLAY");
    write(pages_.path() / "exam.html",
          "<html><head><title>Algebra exam</title></head><body>exam</body></html>");
    write(
        pages_.path() / "chat.html",
        // Chromium keeps a tab's title in its session file when it writes the tab's entry, which a
        // page that names itself before its entry is saved would miss; an address change
        // (as a chat site makes for each conversation) writes the entry again.
        "<html><head><title>ChatGPT</title></head><body>chat"
        "<script>history.replaceState(null, '', location.href + '#c')</script></body></html>");
    ASSERT_TRUE(wait_until([] { return !AgentSandbox::wait_for_port(kAgentPort, 50ms); }, 60s))
        << "another agent holds port " << kAgentPort;
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 60s)) << box_.console();
  }
  void TearDown() override {
    browser_.reset();
    if (pid_ <= 0) return;
    box_.interrupt(pid_);
    EXPECT_EQ(box_.wait_exit(pid_, 10s), 0) << box_.console();
  }

  std::string page(const char* name) const { return "file://" + (pages_.path() / name).string(); }

  // Starts a browser with the agent's home as its own, so that its profile is where the agent
  // looks and nothing of the machine's own profiles is touched.
  void start_browser(const std::string& program, std::vector<std::string> args) {
    std::vector<std::string> argv = {"env", "HOME=" + box_.home().string(),
                                     "XDG_CONFIG_HOME=" + (box_.home() / ".config").string(),
                                     "XDG_CACHE_HOME=" + (box_.home() / ".cache").string(),
                                     program};
    argv.insert(argv.end(), args.begin(), args.end());
    browser_ = std::make_unique<ChildProcess>("/usr/bin/env", argv);
  }

  static Json browsers(const std::string& tab = kTab) {
    RawReply r = http_request(kAgentPort, "GET", "/browsers", {kAllowedOrigin, "X-Tab-Id: " + tab});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.status == 200 ? r.json() : Json::object();
  }

  // Polls /browsers until `holds` is true of a reply (the browsers save their files a few
  // seconds after a change); the last reply either way.
  static Json browsers_until(const std::function<bool(const Json&)>& holds) {
    Json last;
    wait_until(
        [&] {
          // Within the endpoint's 60 requests a minute.
          std::this_thread::sleep_for(1500ms);
          last = browsers();
          return holds(last);
        },
        90s);
    return last;
  }

  // The titles of the windows of one process, as the window manager lists them.
  static std::vector<std::string> window_titles(pid_t pid) {
    std::vector<std::string> titles;
    RunResult r = run_program({"wmctrl", "-lp"}, 5s);
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string wid, desktop, owner, host;
      fields >> wid >> desktop >> owner >> host;
      if (owner != std::to_string(pid)) continue;
      std::string title;
      std::getline(fields, title);
      titles.push_back(title.substr(title.find_first_not_of(' ')));
    }
    return titles;
  }

  AgentSandbox box_;
  testing_support::TempDir pages_{"vantorix-pages"};
  testing_support::TempDir extension_{"vantorix-extension"};
  std::unique_ptr<ChildProcess> browser_;
  pid_t pid_ = 0;
};

TEST_F(BrowsersDesktop, ChromiumExtensionBackgroundTabAndRemoteDebugging) {
  auto chromium = testing_support::find_on_path("chromium");
  if (!chromium) GTEST_SKIP() << "Debian's chromium is not installed";
  write(extension_.path() / "manifest.json",
        R"({"manifest_version": 3, "name": "ChatGPT Sidebar Assistant", "version": "1.0.0"})");
  const std::vector<std::string> common = {
      "--no-sandbox",  // the tests may run as root
      "--no-first-run",
      "--no-default-browser-check",
      "--password-store=basic",
      "--user-data-dir=" + (box_.home() / ".config/chromium").string(),
      "--disable-features=DisableLoadExtensionCommandLineSwitch",
      "--load-extension=" + extension_.path().string()};
  std::vector<std::string> args = common;
  // The first page opened is the active tab.
  args.push_back(page("exam.html"));
  args.push_back(page("chat.html"));
  start_browser("chromium", args);
  const pid_t browser_pid = browser_->pid();

  // Chromium writes its session file and its preferences (where an unpacked extension is
  // recorded) each on its own delay.
  Json b = browsers_until(
      [](const Json& j) { return !j["open_tabs"].empty() && !j["ai_extensions"].empty(); });
  EXPECT_EQ(with(b["browsers"], "browser", "Chromium").dump(),
            R"([{"browser":"Chromium","profile":"Default","running":true}])");
  Json extensions = with(b["ai_extensions"], "name", "ChatGPT Sidebar Assistant");
  ASSERT_EQ(extensions.size(), 1u) << b.dump(1);
  EXPECT_EQ(extensions[0]["browser"], "Chromium");
  EXPECT_EQ(extensions[0]["profile"], "Default");
  EXPECT_EQ(extensions[0]["version"], "1.0.0");
  EXPECT_EQ(extensions[0]["enabled"], true);
  EXPECT_EQ(extensions[0]["product"], "ChatGPT");
  EXPECT_EQ(b["open_tabs"].dump(),
            R"([{"browser":"Chromium","profile":"Default","site":"ChatGPT","matched":"title",)"
            R"("host":"","keyword":"chatgpt"}])");
  EXPECT_EQ(with(b["automation"], "pid", browser_pid), Json::array());
  EXPECT_EQ(with(b["sources"], "browser", "Chromium")[0]["tabs"], "read") << b.dump(1);
  EXPECT_EQ(b.dump().find("exam.html"), std::string::npos) << "no URL, no other tab";
  EXPECT_EQ(b.dump().find("Algebra"), std::string::npos);

  // The window scan sees only the exam.
  std::vector<std::string> titles;
  ASSERT_TRUE(wait_until([&] {
    titles = window_titles(browser_pid);
    return !titles.empty();
  }));
  for (const auto& title : titles) {
    EXPECT_EQ(title.rfind("Algebra exam", 0), 0u) << title;
    EXPECT_EQ(title.find("ChatGPT"), std::string::npos) << title;
  }
  RawReply started =
      http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "Content-Type: application/json"},
                   R"({"session_token": "t", "tab_id": ")" + kTab + R"("})");
  ASSERT_EQ(started.status, 200) << started.raw;
  // The scan's window titles show only the exam, so its site check finds no ChatGPT.
  const Json scan = started.json();
  EXPECT_EQ(scan["ai_tabs"].dump().find("ChatGPT"), std::string::npos) << started.body;
  Json in_session = browsers();
  EXPECT_TRUE(
      box_.wait_for_console("  ⚠️ Browser: ChatGPT tab open in Chromium (Default)", 10s))
      << box_.console();
  EXPECT_FALSE(with(in_session["changes"], "what", "open_tab").empty()) << in_session.dump(1);
  http_request(kAgentPort, "POST", "/stop",
               {kAllowedOrigin, "X-Agent-Secret: " + scan["secret"].get<std::string>()});

  // The same browser started for remote control.
  browser_.reset();
  args = common;
  args.push_back("--remote-debugging-port=0");
  args.push_back(page("exam.html"));
  start_browser("chromium", args);
  const pid_t controlled = browser_->pid();
  Json c = browsers_until(
      [&](const Json& j) { return !with(j["automation"], "pid", controlled).empty(); });
  EXPECT_EQ(with(c["automation"], "pid", controlled).dump(),
            R"([{"browser":"Chromium","pid":)" + std::to_string(controlled) +
                R"(,"evidence":["--remote-debugging-port=0"]}])");
}

TEST_F(BrowsersDesktop, FirefoxBackgroundTabFromItsSessionFile) {
  auto firefox = testing_support::find_on_path("firefox-esr");
  if (!firefox) GTEST_SKIP() << "Firefox ESR is not installed";
  const fs::path profiles = box_.home() / ".mozilla/firefox";
  write(profiles / "profiles.ini",
        "[Profile0]\nName=exam-test\nIsRelative=1\nPath=test.profile\nDefault=1\n\n"
        "[General]\nStartWithLastProfile=1\nVersion=2\n");
  // Saves its session every second rather than every 15 s; no first-run pages.
  write(profiles / "test.profile/user.js",
        "user_pref(\"browser.sessionstore.interval\", 1000);\n"
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n");
  start_browser("firefox-esr", {"--no-remote", "--profile", (profiles / "test.profile").string(),
                                page("exam.html"), page("chat.html")});
  Json b = browsers_until([](const Json& j) { return !j["open_tabs"].empty(); });
  EXPECT_EQ(b["open_tabs"].dump(),
            R"([{"browser":"Firefox","profile":"exam-test","site":"ChatGPT","matched":"title",)"
            R"("host":"","keyword":"chatgpt"}])")
      << b.dump(1);
  EXPECT_EQ(with(b["browsers"], "browser", "Firefox").dump(),
            R"([{"browser":"Firefox","profile":"exam-test","running":true}])");
  EXPECT_EQ(with(b["sources"], "browser", "Firefox")[0]["tabs"], "read");
  EXPECT_EQ(b.dump().find("Algebra"), std::string::npos);
}

}  // namespace
}  // namespace vantorix
