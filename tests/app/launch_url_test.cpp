#include "app/launch_url.h"

#include <gtest/gtest.h>

#include "app/banner.h"
#include "core/json_text.h"
#include "core/state.h"

namespace vantorix {
namespace {

TEST(ParseProtocolUrl, Table) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> action;
    const char* params;  // reply text of the params map
  } cases[] = {
      {std::nullopt, std::nullopt, "{}"},
      {"", std::nullopt, "{}"},
      {"vantorix://start?session_token=abc", "start", R"({"session_token": "abc"})"},
      {"VANTORIX://start?token=x", "start", R"({"token": "x"})"},  // scheme without regard to case
      {"vantorix://Start", "Start", "{}"},
      {"vantorix:///start/", "start", "{}"},
      {"vantorix:start?a=1", "start", R"({"a": "1"})"},
      {"vantorix://", "", "{}"},
      {"vantorix:", "", "{}"},
      {"https://start?session_token=abc", std::nullopt, "{}"},
      {"vantorix-x://start", std::nullopt, "{}"},
      {"vantorix://start?session_token=a&session_token=b&x=&y&z=1", "start",
       R"({"session_token": ["a", "b"], "z": "1"})"},
      {"vantorix://start?session_token=a+b%20c%C3%A9%zz%FF#frag", "start",
       R"({"session_token": "a b c\u00e9%zz\ufffd"})"},
      {"vantorix://start?=v&k=%3D", "start", R"({"": "v", "k": "="})"},
      {"vantorix://[start?session_token=a", std::nullopt, "{}"},  // unclosed "[": parse error
  };
  for (const auto& c : cases) {
    LaunchRequest r = parse_protocol_url(c.url);
    EXPECT_EQ(r.action, c.action) << c.url.value_or("<null>");
    EXPECT_EQ(to_reply_text(r.params), c.params) << c.url.value_or("<null>");
  }
}

TEST(ParseProtocolUrl, LogsTheParseError) {
  ::testing::internal::CaptureStdout();
  parse_protocol_url(std::string("vantorix://[::1?x=1"));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  Warning: Protocol URL parse error: Invalid IPv6 URL"), std::string::npos);
}

TEST(HandleProtocolLaunch, StartsAnUnlockedSessionWithoutLoggingTheSecret) {
  struct Case {
    const char* url;
    bool starts;
    const char* token;
  } cases[] = {
      {"vantorix://start?session_token=abc&token=zzz", true, R"("abc")"},
      {"vantorix://start?token=zzz", true, R"("zzz")"},
      {"vantorix://start", true, "null"},
      {"vantorix://start?session_token=a&session_token=b", true, R"(["a", "b"])"},
      {"vantorix://Start?session_token=abc", false, ""},
      {"vantorix://stop", false, ""},
  };
  for (const auto& c : cases) {
    state().reset_session();
    ::testing::internal::CaptureStdout();
    handle_protocol_launch(c.url);
    std::string out = ::testing::internal::GetCapturedStdout();
    StateSnapshot s = state().snapshot();
    EXPECT_EQ(s.exam_active, c.starts) << c.url;
    if (!c.starts) continue;
    EXPECT_EQ(to_reply_text(s.session_token), c.token) << c.url;
    EXPECT_FALSE(s.locked_tab_id.has_value());
    ASSERT_TRUE(s.session_secret.has_value());
    EXPECT_EQ(out.find(*s.session_secret), std::string::npos) << "secret logged";
    EXPECT_NE(out.find("  Launched from browser - Action: start"), std::string::npos);
    EXPECT_NE(out.find("  Auto-started exam session"), std::string::npos);
  }
  state().reset_session();
}

TEST(NotifyExistingInstance, SendsNothingWithoutASessionToken) {
  // Nothing listens on port 1; a send attempt would log the failure warning.
  for (const char* url : {"vantorix://start?token=abc", "vantorix://start",
                          "vantorix://stop?session_token=a", "https://start?session_token=a"}) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(notify_existing_instance(url, 1));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << url;
  }
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(notify_existing_instance("vantorix://start?session_token=abc", 1));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                "  Warning: Failed to notify existing instance: [Errno 111] Connection refused"),
            std::string::npos);
}

TEST(Banner, TwelveLinesWithCounts) {
  std::string b = banner_text("Linux", 30, 94, 50);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p = b.find('\n'); p != std::string::npos; p = b.find('\n', start)) {
    lines.push_back(b.substr(start, p - start));
    start = p + 1;
  }
  lines.push_back(b.substr(start));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(56, '='));
  EXPECT_EQ(lines[2], "           VANTORIX AGENT v2.1 - Linux");
  EXPECT_EQ(lines[7], std::string(56, '-'));
  EXPECT_EQ(lines[8], "  Monitors: 30 apps, 94 sites, 50+ AI extensions");
  EXPECT_EQ(lines[11], "    ");
}

}  // namespace
}  // namespace vantorix
