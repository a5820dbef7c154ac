#include <gtest/gtest.h>

#include <string>

#include "support/agent_process.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;

// An agent with no graphical session at all, whatever desktop the tests run in.
class Coverage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                             "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE"}) {
      box_.env().erase(name);
    }
    pid_ = box_.start();
    ASSERT_TRUE(box_.wait_for_console("HTTP server loop started", 20s)) << box_.console();
  }
  void TearDown() override {
    box_.interrupt(pid_);
    EXPECT_EQ(box_.wait_exit(pid_, 10s), 0);
  }

  AgentSandbox box_;
  pid_t pid_ = 0;
};

TEST_F(Coverage, NoSessionIsReportedBlindAndSaidAtStartUp) {
  RawReply r = http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body,
            R"({"session": "none", "compositor": null, "windows": "none", "clipboard": "none", )"
            R"("processes": "all"})");
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://localhost:5174");
  // One line, before the initial scan's report.
  std::string log = box_.log_text();
  std::size_t line = log.find(
      "]   Desktop: no graphical session; window scan sees no windows (none), clipboard scan "
      "cannot read the clipboard\n");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.find("Desktop:"), log.rfind("Desktop:"));
  EXPECT_LT(line, log.find("CLEAN (0 issue(s))"));
}

TEST_F(Coverage, GuardedLikeDiscoverWithItsOwnRateWindow) {
  RawReply refused = http_request(kAgentPort, "GET", "/coverage", {"Origin: http://evil.example"});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["error"], "Origin 'http://evil.example' not allowed");
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin}).status, 200) << i;
  }
  RawReply over = http_request(kAgentPort, "GET", "/coverage", {kAllowedOrigin});
  EXPECT_EQ(over.status, 403);
  EXPECT_EQ(over.json()["error"], "Rate limit exceeded");
  EXPECT_EQ(http_request(kAgentPort, "GET", "/discover", {kAllowedOrigin}).status, 200);
  EXPECT_EQ(http_request(kAgentPort, "GET", "/coverage/", {kAllowedOrigin}).status, 404);
}

}  // namespace
}  // namespace vantorix
