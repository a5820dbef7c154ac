// Bodies and values any web page can send, replayed against the agent binary: the log stays
// small and readable, and the agent keeps answering normally.
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "support/agent_fixture.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::http_request;
using testing_support::RawReply;

constexpr std::size_t kMiB = std::size_t{1} << 20;

class HostileInput : public testing_support::RunningAgent {};

TEST_F(HostileInput, AnUnterminatedMegabyteStringAddsLittleToTheLog) {
  const std::size_t log_before = box().log_text().size();
  const std::size_t console_before = box().console().size();
  std::string body = "{\"session_token\": \"";
  body += std::string(kMiB - body.size(), 'x');
  RawReply r = http_request(kPort, "POST", "/start", {"Content-Type: text/plain"}, body);
  EXPECT_EQ(r.status, 500);
  ASSERT_TRUE(box().wait_for_console("(cut, ", 5s)) << box().console().substr(console_before);
  EXPECT_LE(box().log_text().size() - log_before, 1024u);
  EXPECT_LE(box().console().size() - console_before, 1024u);
  EXPECT_NE(box().console().find("  ❌ POST error: [json.exception.parse_error.101]"),
            std::string::npos);
}

TEST_F(HostileInput, ClientTextReachesTheLogWithItsControlsVisible) {
  // JSON escapes turn into real control characters once the body is read; the User-Agent holds
  // bytes that are not UTF-8 (allowed in a header value).
  RawReply r = http_request(
      kPort, "POST", "/start", {"Origin: http://localhost:5174", "User-Agent: Bot\xff\xfe"},
      R"({"exam_id": "e\u001b[2J\u009b31m", "tab_id": "t\u001b]0;owned\u0007", "session_token": "s"})");
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(box().wait_for_console("   Locked to tab: ", 5s));
  for (const std::string& out : {box().console(), box().log_text()}) {
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(out.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(decode_utf8_lossy(out), out) << "only valid UTF-8 is written";
    EXPECT_NE(out.find("   Exam ID: e\\x1b[2J\\u009b31m..."), std::string::npos) << out;
    EXPECT_NE(out.find("   Locked to tab: t\\x1b]0;owned\\x07..."), std::string::npos);
    EXPECT_NE(out.find("     Browser: Bot\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
  }
}

TEST_F(HostileInput, AHundredThousandMemberObjectGetsItsNormalReply) {
  std::string body = "{";
  for (int i = 0; i < 100000; ++i) body += "\"" + std::to_string(i) + "\":0,";
  body += R"("session_token": {"kept": [1, 2.5, null, "\u00e9"], "as": "sent"}})";
  ASSERT_LE(body.size(), kMiB);
  RawReply r = http_request(kPort, "POST", "/start",
                            {"Origin: http://localhost:5174", "Content-Type: text/plain"}, body);
  ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
  EXPECT_EQ(r.json()["session_token"].dump(), R"({"kept":[1,2.5,null,"é"],"as":"sent"})");
  EXPECT_EQ(http_request(kPort, "GET", "/health").status, 200);
}

}  // namespace
}  // namespace vantorix
