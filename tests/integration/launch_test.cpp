// Launch URLs on the agent's command line: a first agent starts the session, a second forwards.
#include <gtest/gtest.h>

#include "support/agent_process.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;

TEST(LaunchUrl, FirstAgentStartsTheSessionAndASecondForwardsItsToken) {
  AgentSandbox box;
  pid_t first = box.start({"vantorix://start?token=first-token"});
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 30s)) << box.console();
  std::string log = box.log_text();
  EXPECT_NE(log.find("  Launched via protocol"), std::string::npos);
  EXPECT_NE(log.find("  Launched from browser - Action: start"), std::string::npos);
  EXPECT_NE(log.find("  Auto-started exam session"), std::string::npos);
  // The session is active before the initial scan and is not locked to a tab.
  EXPECT_LT(log.find("  Auto-started exam session"), log.find("CLEAN"));
  auto discover = http_request(kAgentPort, "GET", "/discover").json();
  EXPECT_EQ(discover["exam_active"], true);
  EXPECT_EQ(discover["instance_locked"], false);
  EXPECT_EQ(http_request(kAgentPort, "GET", "/status").json()["session_token"], "first-token");

  // A second agent hands its token over and ends with 0; a list for a repeated parameter.
  pid_t second = box.start({"vantorix://start?session_token=s1&session_token=s2"}, "second.txt");
  EXPECT_EQ(box.wait_exit(second, 20s), 0);
  std::string second_out = box.console("second.txt");
  EXPECT_NE(second_out.find("  Warning: Agent already running on port 47890"), std::string::npos);
  EXPECT_EQ(second_out.find("Failed to notify"), std::string::npos) << second_out;
  auto status = http_request(kAgentPort, "GET", "/status").json();
  EXPECT_EQ(status["session_token"], Json::array({"s1", "s2"}));

  // A forward refused by the rate limit: the warning, and still exit 0.
  for (int i = 0; i < 5; ++i) http_request(kAgentPort, "POST", "/start", {}, "{}");
  pid_t third = box.start({"vantorix://start?session_token=s3"}, "third.txt");
  EXPECT_EQ(box.wait_exit(third, 20s), 0);
  EXPECT_NE(box.console("third.txt")
                .find("  Warning: Failed to notify existing instance: HTTP Error 403: Forbidden"),
            std::string::npos)
      << box.console("third.txt");

  box.interrupt(first);
  EXPECT_EQ(box.wait_exit(first, 10s), 0);
}

}  // namespace
}  // namespace vantorix
