// GET /browsers against the agent with browser profiles in its sandboxed home and stand-in
// browser processes: the reply, its guards, a damaged file, and the changes a session records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/agent_process.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/raw_http.h"
#include "support/temp_dir.h"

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

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

Json with(const Json& list, const std::string& key, const Json& value) {
  Json out = Json::array();
  for (const Json& item : list) {
    if (item.contains(key) && item[key] == value) out.push_back(item);
  }
  return out;
}

class Browsers : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = box_.home() / ".config/chromium";
    write(chromium_ / "Local State", R"({"profile": {"info_cache": {"Default": {"name": "Me"}}}})");
    add_extension("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ChatGPT Sidebar", "1.2.3");
    add_extension("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "Secret Diary Helper", "4.0");
    // A session file that is not one: its source says so, the rest is read.
    write(chromium_ / "Default/Sessions/Session_13300000000000000", "not a session file");
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 20s)) << box_.console();
  }
  void TearDown() override {
    box_.interrupt(pid_);
    EXPECT_EQ(box_.wait_exit(pid_, 10s), 0);
  }
  void add_extension(const std::string& id, const std::string& name, const std::string& version) {
    write(chromium_ / "Default/Extensions" / id / (version + "_0") / "manifest.json",
          R"({"manifest_version": 3, "name": ")" + name + R"(", "version": ")" + version + "\"}");
  }
  // A stand-in process under a browser's executable name: a script, which the system lists by
  // its own file name, that ignores its arguments.
  std::unique_ptr<ChildProcess> run_as(const std::string& name, std::vector<std::string> args) {
    const fs::path program = programs_.path() / name;
    if (!fs::exists(program)) {
      write(program, "#!/bin/sh\nwhile :; do sleep 1; done\n");
      fs::permissions(program, fs::perms::owner_all);
    }
    args.insert(args.begin(), program.string());
    return std::make_unique<ChildProcess>(program, args);
  }
  Json browsers(const std::string& tab = "tab-1") {
    RawReply r = http_request(kAgentPort, "GET", "/browsers", {kAllowedOrigin, "X-Tab-Id: " + tab});
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.json();
  }

  AgentSandbox box_;
  testing_support::TempDir programs_{"vantorix-browsers"};
  fs::path chromium_;
  pid_t pid_ = 0;
};

TEST_F(Browsers, ReportsWhatTheBrowsersHoldWithAndWithoutASession) {
  Json b = browsers();
  std::vector<std::string> keys;
  for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"browsers", "ai_extensions", "other_extensions",
                                            "open_tabs", "automation", "ai_browsers", "built_in_ai",
                                            "sources", "checked_at", "changes"}));
  EXPECT_EQ(b["browsers"].dump(), R"([{"browser":"Chromium","profile":"Default","running":false}])")
      << "only the sandbox's own home is read";
  ASSERT_EQ(b["ai_extensions"].size(), 1u) << b.dump(1);
  EXPECT_EQ(b["ai_extensions"][0]["id"], "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(b["ai_extensions"][0]["product"], "ChatGPT");
  EXPECT_EQ(b["other_extensions"], 1);
  EXPECT_EQ(b.dump().find("Secret Diary"), std::string::npos);
  ASSERT_EQ(b["sources"].size(), 1u);
  EXPECT_EQ(b["sources"][0]["extensions"], "read");
  // No browser runs in the sandbox: the profile's session file is its last session, not open tabs.
  EXPECT_EQ(b["sources"][0]["tabs"], "closed") << b["sources"].dump();
  EXPECT_EQ(b["changes"], Json::array());
  EXPECT_TRUE(
      box_.wait_for_console("  Browsers: 1 profile; AI extensions: ChatGPT; AI tabs: none", 1s))
      << box_.console();

  RawReply started = http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "X-Tab-Id: tab-1"},
                                  R"({"exam_id": "browsers", "session_token": "t"})");
  ASSERT_EQ(started.status, 200) << started.raw;
  auto controlled = run_as("chromium", {"--remote-debugging-port=0"});
  auto child = run_as("chromium", {"--type=renderer", "--enable-automation"});
  auto fellou = run_as("fellou", {});
  Json in_session;
  // Each poll is a request: paced, so that the wait stays inside the endpoint's 60 a minute
  // however soon the agent answers.
  bool first_poll = true;
  ASSERT_TRUE(testing_support::wait_until(
      [&] {
        if (!first_poll) std::this_thread::sleep_for(1s);
        first_poll = false;
        in_session = browsers();
        return with(in_session["changes"], "what", "automation").size() == 1 &&
               !with(in_session["changes"], "what", "ai_browser").empty();
      },
      40s))
      << in_session.dump(1);
  EXPECT_EQ(with(in_session["automation"], "pid", controlled->pid()).dump(),
            R"([{"browser":"Chromium","pid":)" + std::to_string(controlled->pid()) +
                R"(,"evidence":["--remote-debugging-port=0"]}])");
  EXPECT_EQ(with(in_session["automation"], "pid", child->pid()), Json::array());
  EXPECT_EQ(
      with(in_session["ai_browsers"], "pid", fellou->pid()).dump(),
      R"([{"name":"Fellou","pid":)" + std::to_string(fellou->pid()) + R"(,"process":"fellou"}])");
  EXPECT_TRUE(in_session["browsers"][0]["running"].get<bool>());
  Json changes = in_session["changes"];
  ASSERT_EQ(with(changes, "what", "ai_extension").size(), 1u) << changes.dump(1);
  EXPECT_EQ(changes[0]["what"], "ai_extension") << "the session's first check comes first";
  const std::string fellou_detail =
      "Fellou running (fellou, pid " + std::to_string(fellou->pid()) + ")";
  EXPECT_EQ(with(changes, "detail", fellou_detail).size(), 1u) << changes.dump(1);
  EXPECT_TRUE(box_.wait_for_console(
      "  ⚠️ Browser: Fellou running (fellou, pid " + std::to_string(fellou->pid()) + ")", 5s));

  // A new extension is one more change; the ones already seen are not repeated.
  add_extension("cccccccccccccccccccccccccccccccc", "Grammarly: AI Writing Assistant", "14.1");
  Json later = browsers();
  Json added = with(later["changes"], "what", "ai_extension");
  ASSERT_EQ(added.size(), 2u) << later["changes"].dump(1);
  EXPECT_EQ(added[1]["at"], later["checked_at"]);

  // The damaged session file of the closed profile is never read, so never warned about.
  const std::string warning = "  Warning: Browser tabs of Chromium (Default) unreadable: ";
  std::string console = box_.console();
  EXPECT_EQ(console.find(warning), std::string::npos) << console;

  RawReply other_tab =
      http_request(kAgentPort, "GET", "/browsers", {kAllowedOrigin, "X-Tab-Id: tab-2"});
  EXPECT_EQ(other_tab.status, 409);
  EXPECT_EQ(other_tab.json()["error"], "instance_locked");
  RawReply stopped = http_request(
      kAgentPort, "POST", "/stop",
      {kAllowedOrigin, "X-Agent-Secret: " + started.json()["secret"].get<std::string>()});
  ASSERT_EQ(stopped.status, 200);
  EXPECT_EQ(browsers()["changes"], Json::array());
}

TEST_F(Browsers, GuardedWithItsOwnRateWindow) {
  RawReply refused = http_request(kAgentPort, "GET", "/browsers", {"Origin: http://evil.example"});
  EXPECT_EQ(refused.status, 403);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(http_request(kAgentPort, "GET", "/browsers", {kAllowedOrigin}).status, 200) << i;
  }
  RawReply over = http_request(kAgentPort, "GET", "/browsers", {kAllowedOrigin});
  EXPECT_EQ(over.status, 403);
  EXPECT_EQ(over.json()["error"], "Rate limit exceeded");
  EXPECT_EQ(http_request(kAgentPort, "GET", "/environment", {kAllowedOrigin}).status, 200);
}

}  // namespace
}  // namespace vantorix
