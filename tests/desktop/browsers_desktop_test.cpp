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
#include <lz4.h>
#include <unistd.h>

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

  // Chromium's switches for a quiet start in a profile of the test's own.
  std::vector<std::string> chromium_args(const fs::path& user_data) const {
    return {"--no-sandbox",  // the tests may run as root
            "--disable-gpu",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--password-store=basic",
            "--user-data-dir=" + user_data.string(),
            page("exam.html"),
            page("chat.html")};
  }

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
  EXPECT_EQ(extensions[0]["unpacked"], true);
  EXPECT_EQ(b["open_tabs"].dump(),
            R"([{"browser":"Chromium","profile":"Default","site":"ChatGPT","matched":"title",)"
            R"("host":"","keyword":"chatgpt"}])");
  const std::string loaded = "--load-extension=" + extension_.path().string();
  EXPECT_EQ(with(b["automation"], "pid", browser_pid).dump(),
            R"([{"browser":"Chromium","pid":)" + std::to_string(browser_pid) + R"(,"evidence":[")" +
                loaded + R"("]}])");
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
            R"([{"browser":"Chromium","pid":)" + std::to_string(controlled) + R"(,"evidence":[")" +
                loaded + R"(","--remote-debugging-port=0"]}])");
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

// The Chromium entries of a reply's list.
Json chromium(const Json& list) { return with(list, "browser", "Chromium"); }

bool chat_tab(const Json& j) {
  return !with(chromium(j["open_tabs"]), "keyword", "chatgpt").empty();
}

// Chromium's own folder with its executable under another name: the other files linked, the
// executable itself hard-linked (copied across file systems), so that /proc shows the new name.
fs::path renamed_chromium(const fs::path& dir, const std::string& name) {
  const fs::path lib = "/usr/lib/chromium";
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(lib)) {
    if (entry.path().filename() == "chromium") continue;
    fs::create_symlink(entry.path(), dir / entry.path().filename());
  }
  std::error_code ec;
  fs::create_hard_link(lib / "chromium", dir / name, ec);
  if (ec) fs::copy_file(lib / "chromium", dir / name);
  return dir / name;
}

// A planted file can add a tab but never hide one; a profile outside the usual folders and a
// Chromium under another name are found with their tabs; a closed browser's tabs are not open.
TEST_F(BrowsersDesktop, ChromiumDecoysPortableFoldersRenamedCopiesAndClosing) {
  if (!fs::exists("/usr/lib/chromium/chromium")) GTEST_SKIP() << "Debian's chromium is missing";
  testing_support::TempDir portable{"vantorix-portable"};
  start_browser("chromium", chromium_args(portable.path()));
  Json b = browsers_until(chat_tab);
  ASSERT_TRUE(chat_tab(b)) << b.dump(1);
  EXPECT_EQ(chromium(b["browsers"]).dump(),
            R"([{"browser":"Chromium","profile":"Default","running":true}])");
  EXPECT_EQ(chromium(b["sources"])[0]["tabs"], "read") << b.dump(1);

  // An SNSS header named as the newest session file.
  {
    std::ofstream(portable.path() / "Default" / "Sessions" / "Session_99999999999999999999",
                  std::ios::binary)
        << std::string("SNSS\x03\0\0\0", 8);
  }
  b = browsers_until([](const Json& j) {
    return chromium(j["sources"])[0]["tabs"].get<std::string>().starts_with("suspicious");
  });
  EXPECT_TRUE(chat_tab(b)) << b.dump(1);
  EXPECT_EQ(chromium(b["sources"])[0]["tabs"],
            "suspicious: Session_99999999999999999999: named in the future");

  // The browser quits: its files keep the session, which is no longer open, and the folder,
  // known only from its command line, is no longer read at all.
  browser_.reset();
  b = browsers_until([](const Json& j) { return !chat_tab(j); });
  EXPECT_FALSE(chat_tab(b)) << b.dump(1);
  EXPECT_TRUE(chromium(b["sources"]).empty()) << b.dump(1);
  EXPECT_TRUE(chromium(b["browsers"]).empty()) << b.dump(1);

  // The same Chromium under another name, in another folder of its own.
  testing_support::TempDir copy{"vantorix-renamed"}, data{"vantorix-renamed-data"};
  const fs::path notes = renamed_chromium(copy.path() / "app", "notes");
  std::vector<std::string> argv = {notes.string()};
  for (const std::string& a : chromium_args(data.path())) argv.push_back(a);
  browser_ = std::make_unique<ChildProcess>(notes, argv);
  b = browsers_until(chat_tab);
  EXPECT_TRUE(chat_tab(b)) << b.dump(1);
  EXPECT_EQ(with(chromium(b["browsers"]), "running", true).size(), 1u) << b.dump(1);
}

// A symlink named like another program, started without a folder of its own: known by its real
// path, read in the usual folder.
TEST_F(BrowsersDesktop, ChromiumLinkedUnderAnotherName) {
  if (!fs::exists("/usr/lib/chromium/chromium")) GTEST_SKIP() << "Debian's chromium is missing";
  testing_support::TempDir bin{"vantorix-link"};
  fs::create_symlink("/usr/lib/chromium/chromium", bin.path() / "notes");
  std::vector<std::string> args = chromium_args(box_.home() / ".config" / "chromium");
  args.erase(std::find_if(args.begin(), args.end(),
                          [](const std::string& a) { return a.starts_with("--user-data-dir="); }));
  start_browser((bin.path() / "notes").string(), args);
  Json b = browsers_until(chat_tab);
  EXPECT_TRUE(chat_tab(b)) << b.dump(1);
  EXPECT_EQ(chromium(b["browsers"]).dump(),
            R"([{"browser":"Chromium","profile":"Default","running":true}])");
}

// Firefox with a profile outside the usual folders and an empty session dated in the future.
TEST_F(BrowsersDesktop, FirefoxProfileOnTheCommandLineAndADecoy) {
  auto firefox = testing_support::find_on_path("firefox-esr");
  if (!firefox) GTEST_SKIP() << "Firefox ESR is not installed";
  testing_support::TempDir stick{"vantorix-stick"};
  const fs::path profile = stick.path() / "ff";
  write(profile / "user.js",
        "user_pref(\"browser.sessionstore.interval\", 1000);\n"
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n");
  start_browser("firefox-esr", {"--no-remote", "-profile", profile.string(), page("exam.html"),
                                page("chat.html")});
  auto firefox_tab = [](const Json& j) {
    return !with(with(j["open_tabs"], "browser", "Firefox"), "keyword", "chatgpt").empty();
  };
  Json b = browsers_until(firefox_tab);
  ASSERT_TRUE(firefox_tab(b)) << b.dump(1);
  EXPECT_EQ(with(b["browsers"], "browser", "Firefox").dump(),
            R"([{"browser":"Firefox","profile":"ff","running":true}])");

  // {"windows":[]} packed as Firefox packs it, dated a day ahead.
  const std::string text = R"({"windows":[]})";
  std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(text.size()))),
                    '\0');
  const int n = LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()),
                                     static_cast<int>(block.size()));
  std::string packed("mozLz40\0", 8);
  for (int i = 0; i < 4; ++i) packed += static_cast<char>((text.size() >> (8 * i)) & 0xff);
  packed += block.substr(0, static_cast<std::size_t>(n));
  std::ofstream(profile / "sessionstore.jsonlz4", std::ios::binary) << packed;
  fs::last_write_time(profile / "sessionstore.jsonlz4",
                      fs::file_time_type::clock::now() + std::chrono::hours(24));
  b = browsers_until([](const Json& j) {
    return with(j["sources"], "browser", "Firefox")[0]["tabs"].get<std::string>().starts_with(
        "suspicious");
  });
  EXPECT_TRUE(firefox_tab(b)) << b.dump(1);
  EXPECT_EQ(with(b["sources"], "browser", "Firefox")[0]["tabs"],
            "suspicious: sessionstore.jsonlz4: dated in the future");
}

}  // namespace
}  // namespace vantorix
