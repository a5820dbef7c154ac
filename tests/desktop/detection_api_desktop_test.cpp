// Detection as the exam page sees it: the agent binary on a real X desktop, with windows owned by
// processes of chosen names, real clipboard contents and editor folders in the agent's home, all
// checked through the HTTP API. Run inside scripts/desktop-session; without DISPLAY every test
// is skipped.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/window_helper.h"
#include "platforms/process_runner.h"
#include "support/agent_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/x_desktop.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using testing_support::AgentSandbox;
using testing_support::ClipboardContent;
using testing_support::FakePrograms;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;
using testing_support::TestWindow;
using testing_support::wait_until;

const std::string kTab = "tab-desktop-1";

const char* kNoWindowTools =
    "  Warning: wmctrl and xdotool not found - browser tab detection limited";
const char* kInstallHint = "  Install with: sudo apt install wmctrl xdotool";

using testing_support::window_helper;

// The base name of a process's argv[0], "" when it has gone.
std::string program_of(std::int64_t pid) {
  std::string cmdline =
      testing_support::read_text_file("/proc/" + std::to_string(pid) + "/cmdline");
  return fs::path(cmdline.substr(0, cmdline.find('\0'))).filename().string();
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The message of the log line after the first line holding `marker` (its time prefix removed).
std::string line_after(const std::string& console, const std::string& marker) {
  auto at = console.find(marker);
  if (at == std::string::npos) return "";
  auto start = console.find('\n', at);
  if (start == std::string::npos) return "";
  std::string line = console.substr(start + 1, console.find('\n', start + 1) - start - 1);
  auto prefix_end = line.find("] ");
  return prefix_end == std::string::npos ? line : line.substr(prefix_end + 2);
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// The extension hits of an ai_extensions list; AI-native editors installed on the machine
// itself are left out.
Json extension_hits(const Json& ai_extensions) {
  Json out = Json::array();
  for (const auto& hit : ai_extensions) {
    if (hit["type"] == "extension") out.push_back(hit);
  }
  return out;
}

class DetectionApi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = testing_support::desktop_unavailable()) GTEST_SKIP() << *why;
    ASSERT_TRUE(fs::exists(window_helper())) << "the test window program is not built";
    box_.env()["DISPLAY"] = std::getenv("DISPLAY");
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    box_.interrupt(pid_);
    EXPECT_EQ(box_.wait_exit(pid_, 10s), 0) << box_.console();
  }

  // Starts the agent in its sandbox once nothing else answers on the port, and waits until it
  // serves.
  void start_agent() {
    ASSERT_TRUE(wait_until([] { return !AgentSandbox::wait_for_port(kAgentPort, 50ms); }, 60s))
        << "another agent holds port " << kAgentPort;
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 30s)) << box_.console();
  }

  // A window owned by a process named `program`, returned once the window manager lists it.
  static std::unique_ptr<TestWindow> window(const std::string& program, const std::string& title) {
    auto w = std::make_unique<TestWindow>(window_helper(), program, title);
    const bool listed = wait_until([&] {
      RunResult r = run_program({"wmctrl", "-lp"}, 5s);
      return r.ok() && r.output.find(title) != std::string::npos;
    });
    if (!listed) ADD_FAILURE() << "window '" << title << "' never listed";
    return w;
  }

  static RawReply post_start() {
    return http_request(kAgentPort, "POST", "/start",
                        {kAllowedOrigin, "Content-Type: application/json"},
                        R"({"session_token": "tok-desktop", "tab_id": ")" + kTab + R"("})");
  }
  static Json get_status() {
    RawReply r = http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: " + kTab});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json() : Json::object();
  }
  static Json get_detailed(const std::string& secret) {
    RawReply r =
        http_request(kAgentPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: " + secret});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json() : Json::object();
  }
  static Json post_stop(const std::string& secret) {
    RawReply r =
        http_request(kAgentPort, "POST", "/stop", {kAllowedOrigin, "X-Agent-Secret: " + secret});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json() : Json::object();
  }

  AgentSandbox box_;
  pid_t pid_ = 0;
};

TEST_F(DetectionApi, ReportsBlockedAppsSitesAndExtensions) {
  const fs::path copilot = box_.home() / ".vscode/extensions/github.copilot-1.2.3";
  fs::create_directories(copilot);
  // The two notes windows are listed before the browser, so the all-window scan meets ChatGPT
  // first in a window that is not a browser's.
  auto quizlet = window("notes", "Quizlet - flash cards");
  auto prompts = window("notes", "ChatGPT prompts.txt - notes");
  auto browser = window("firefox", "ChatGPT - Mozilla Firefox");
  auto messenger = window("telegram-desktop", "Telegram");  // longer than the kernel's 15
  ASSERT_NO_FATAL_FAILURE(start_agent());

  const Json sites = Json::parse(R"(["ChatGPT", "Quizlet"])");
  const Json copilot_summary =
      Json::parse(R"([{"name": "GitHub Copilot", "editor": "VS Code", "type": "extension"}])");

  RawReply started = post_start();
  ASSERT_EQ(started.status, 200) << started.body;
  Json s = started.json();
  EXPECT_EQ(s["clean"], false);
  EXPECT_THAT(s["blocked_apps"], Contains("Telegram"));
  EXPECT_EQ(s["ai_tabs"], sites);
  EXPECT_EQ(extension_hits(s["ai_extensions"]), copilot_summary);

  Json st = get_status();
  EXPECT_EQ(st["exam_active"], true);
  EXPECT_EQ(st["clean"], false);
  EXPECT_EQ(std::count(st["blocked_apps"].begin(), st["blocked_apps"].end(), "Telegram"), 1);
  EXPECT_EQ(st["ai_tabs"], sites);
  EXPECT_EQ(extension_hits(st["ai_extensions"]), copilot_summary);

  Json d = get_detailed(s["secret"]);
  // A site both scans see keeps the browser's title; a site only the all-window scan saw follows.
  EXPECT_EQ(keys(d["ai_tabs"]), (std::vector<std::string>{"ChatGPT", "Quizlet"}));
  EXPECT_EQ(d["ai_tabs"].value("ChatGPT", ""), browser->title());
  EXPECT_EQ(d["ai_tabs"].value("Quizlet", ""), quizlet->title());

  auto telegram = std::find_if(d["blocked_apps"].begin(), d["blocked_apps"].end(),
                               [](const Json& hit) { return hit["name"] == "Telegram"; });
  ASSERT_NE(telegram, d["blocked_apps"].end()) << d["blocked_apps"].dump();
  EXPECT_EQ(keys(*telegram), (std::vector<std::string>{"process", "name", "pid"}));
  EXPECT_EQ((*telegram)["process"], "telegram-desktop");
  EXPECT_EQ(program_of((*telegram)["pid"].get<std::int64_t>()), "telegram-desktop");

  Json copilot_hit = Json::object();
  copilot_hit["name"] = "GitHub Copilot";
  copilot_hit["editor"] = "VS Code";
  copilot_hit["folder"] = "github.copilot-1.2.3";
  copilot_hit["path"] = copilot.string();
  copilot_hit["type"] = "extension";
  EXPECT_EQ(extension_hits(d["ai_extensions"]), Json::array({copilot_hit}));

  Json stopped = post_stop(s["secret"]);
  EXPECT_EQ(stopped["stopped"], true);
  EXPECT_EQ(get_status()["exam_active"], false);
}

TEST_F(DetectionApi, ClipboardImageAndMarkdownCountOnceEach) {
  auto png = testing_support::make_png(8, 8, "red");
  if (!png) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string markdown = "# Solution\n\n1. Run `make`\n2. Read the **log**\n";
  const Json markdown_patterns = Json::parse(R"(["bold", "header", "inline code",
                                                 "numbered list"])");

  // Already on the clipboard when the agent starts: its start-up pass counts it outside any
  // session, and the session's own first pass counts it afresh.
  auto image = std::make_unique<ClipboardContent>(*png, "image/png");
  ASSERT_NO_FATAL_FAILURE(start_agent());
  RawReply started = post_start();
  ASSERT_EQ(started.status, 200) << started.body;
  const std::string secret = started.json()["secret"];

  Json first = get_status();
  EXPECT_EQ(first["screenshot_count"], 1);
  EXPECT_EQ(first["markdown_paste_count"], 0);
  // Clipboard findings never make a scan unclean.
  EXPECT_EQ(first["clean"], first["blocked_apps"].empty() && first["ai_tabs"].empty() &&
                                first["ai_extensions"].empty());
  EXPECT_EQ(get_status()["screenshot_count"], 1) << "the same image counted again";

  image.reset();
  ClipboardContent text(markdown, "UTF8_STRING");
  Json d = get_detailed(secret);
  EXPECT_EQ(d["screenshot_count"], 1);
  EXPECT_EQ(d["markdown_paste_count"], 1);
  // The background monitor may have judged the text first; then this pass found nothing new.
  if (!d["markdown_paste"].is_null()) {
    EXPECT_EQ(d["markdown_paste"]["text_preview"], markdown);
    EXPECT_EQ(d["markdown_paste"]["patterns"], markdown_patterns);
    EXPECT_EQ(d["markdown_paste"]["pattern_count"], 4);
  }
  ASSERT_EQ(d["violations"].size(), 2u) << d["violations"].dump();
  EXPECT_EQ(d["violations"][0]["type"], "clipboard_screenshot");
  EXPECT_EQ(d["violations"][1]["type"], "markdown_paste");
  EXPECT_EQ(d["violations"][1]["patterns"], markdown_patterns);

  Json later = get_status();
  EXPECT_EQ(later["screenshot_count"], 1);
  EXPECT_EQ(later["markdown_paste_count"], 1) << "the same text counted again";

  Json stopped = post_stop(secret);
  EXPECT_EQ(stopped["screenshot_count"], 1);
  EXPECT_EQ(stopped["markdown_paste_count"], 1);
  EXPECT_EQ(stopped["violations"], d["violations"]);
}

TEST_F(DetectionApi, ConcurrentRequestsCountANewImageOnce) {
  auto png = testing_support::make_png(8, 8, "blue");
  if (!png) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ASSERT_NO_FATAL_FAILURE(start_agent());
  RawReply started = post_start();
  ASSERT_EQ(started.status, 200) << started.body;
  const std::string secret = started.json()["secret"];

  // Several request threads (and perhaps the monitor) scan at once and all see the new image.
  ClipboardContent image(*png, "image/png");
  std::vector<Json> replies(6);
  std::vector<std::thread> requests;
  for (auto& reply : replies) requests.emplace_back([&reply] { reply = get_status(); });
  for (auto& r : requests) r.join();
  // A pass that loses the race to the fingerprint may answer before the winner has counted.
  for (const auto& reply : replies) EXPECT_LE(reply["screenshot_count"], 1) << reply.dump();
  EXPECT_EQ(get_status()["screenshot_count"], 1);

  Json stopped = post_stop(secret);
  EXPECT_EQ(stopped["screenshot_count"], 1);
  ASSERT_EQ(stopped["violations"].size(), 1u) << stopped["violations"].dump();
  EXPECT_EQ(stopped["violations"][0]["type"], "clipboard_screenshot");
}

TEST_F(DetectionApi, WithoutWindowToolsTheOtherChecksStillAnswer) {
  // A browser window the scans would report if they could list it.
  auto browser = window("firefox", "ChatGPT - Mozilla Firefox");
  ClipboardContent text("## Notes\n- **first** point\n", "UTF8_STRING");
  // The clipboard tools stay; wmctrl and xdotool are missing.
  FakePrograms fakes;
  fakes.link_real("xclip");
  fakes.link_real("xsel");
  box_.env()["PATH"] = fakes.dir().string();
  ASSERT_NO_FATAL_FAILURE(start_agent());

  // The start-up pass lists the windows twice; each listing warns with the pair of lines.
  std::string console = box_.console();
  EXPECT_EQ(occurrences(console, kNoWindowTools), 2u) << console;
  EXPECT_EQ(occurrences(console, kInstallHint), 2u) << console;
  EXPECT_EQ(line_after(console, kNoWindowTools).find(kInstallHint), 0u) << console;

  Json st = get_status();
  EXPECT_EQ(st["ai_tabs"], Json::array());
  EXPECT_EQ(st["markdown_paste_count"], 1) << "the start-up pass judged the clipboard text";
  console = box_.console();
  EXPECT_EQ(occurrences(console, kNoWindowTools), 4u) << console;
  EXPECT_EQ(occurrences(console, kInstallHint), 4u) << console;
}

}  // namespace
}  // namespace vantorix
