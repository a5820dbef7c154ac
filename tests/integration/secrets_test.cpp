// Secrets never reach the console or the log: a session through every endpoint and both launch
// paths, then every secret issued or handed in is searched for in everything the agents wrote.
#include <gtest/gtest.h>

#include <regex>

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

TEST(Secrets, NoSecretIsEverLogged) {
  AgentSandbox box;
  const std::vector<std::string> tokens = {"launch-token-7f3a9c", "page-token-51d2e8",
                                           "page-token-second-c4b7", "forwarded-token-9e21"};
  pid_t first = box.start({"vantorix://start?token=" + tokens[0]});
  ASSERT_TRUE(box.wait_for_console("HTTP server loop started", 30s)) << box.console();
  std::vector<std::string> secrets;

  EXPECT_EQ(http_request(kAgentPort, "GET", "/discover", {kAllowedOrigin}).status, 200);
  EXPECT_EQ(http_request(kAgentPort, "GET", "/ping", {kAllowedOrigin}).status, 200);
  EXPECT_EQ(http_request(kAgentPort, "GET", "/health").status, 200);
  EXPECT_EQ(http_request(kAgentPort, "POST", "/register-protocol", {kAllowedOrigin}, "{}").status,
            VANTORIX_WITH_DESKTOP ? 200 : 500);

  for (const std::string& token : {tokens[1], tokens[2]}) {
    RawReply started =
        http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "X-Tab-Id: tab-1"},
                     R"({"exam_id": "exam-s", "session_token": ")" + token + R"("})");
    ASSERT_EQ(started.status, 200) << started.body;
    const std::string secret = started.json()["secret"];
    secrets.push_back(secret);
    EXPECT_EQ(
        http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-1"}).status,
        200);
    EXPECT_EQ(
        http_request(kAgentPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: " + secret})
            .status,
        200);
    // A wrong secret is refused, and its refusal quotes nothing either.
    EXPECT_EQ(http_request(kAgentPort, "GET", "/detailed",
                           {kAllowedOrigin, "X-Agent-Secret: " + secret + "0"})
                  .status,
              403);
    EXPECT_EQ(http_request(kAgentPort, "GET", "/exam/exam-s", {kAllowedOrigin}).status, 200);
  }
  EXPECT_EQ(http_request(kAgentPort, "POST", "/stop",
                         {kAllowedOrigin, "X-Agent-Secret: " + secrets.back()})
                .status,
            200);

  // A second agent forwards its launch URL; the secret that forward makes is never handed out,
  // so the search below also looks for anything shaped like a secret.
  pid_t second = box.start({"vantorix://start?session_token=" + tokens[3]}, "second.txt");
  EXPECT_EQ(box.wait_exit(second, 20s), 0);
  EXPECT_EQ(http_request(kAgentPort, "GET", "/status", {kAllowedOrigin}).json()["session_token"],
            tokens[3]);

  box.interrupt(first);
  EXPECT_EQ(box.wait_exit(first, 10s), 0);

  ASSERT_NE(box.log_text().find("EXAM STARTED"), std::string::npos);
  const std::regex secret_shape("[0-9a-fA-F]{64}");
  for (const auto& [name, text] :
       {std::pair{"console", box.console()}, std::pair{"second console", box.console("second.txt")},
        std::pair{"log file", box.log_text()}}) {
    ASSERT_FALSE(text.empty()) << name;
    for (const auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << name;
    for (const auto& t : tokens) EXPECT_EQ(text.find(t), std::string::npos) << name << ": " << t;
    EXPECT_FALSE(std::regex_search(text, secret_shape)) << name;
  }
}

}  // namespace
}  // namespace vantorix
