// A whole exam session over HTTP against the agent binary.
#include <gtest/gtest.h>

#include <regex>

#include "support/agent_fixture.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::http_request;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;

class Session : public testing_support::RunningAgent {
 protected:
  RawReply start(const std::string& body, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> headers{kAllowedOrigin, "Content-Type: application/json",
                                     "User-Agent: Mozilla/5.0 Firefox/120.0"};
    headers.insert(headers.end(), extra.begin(), extra.end());
    return http_request(kPort, "POST", "/start", headers, body);
  }
  RawReply stop(const std::string& secret) {
    return http_request(kPort, "POST", "/stop", {kAllowedOrigin, "X-Agent-Secret: " + secret});
  }
  std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
  }
};

TEST_F(Session, StartStatusDetailedStop) {
  RawReply started = start(R"({"exam_id": "exam-1", "session_token": "tok-1", "tab_id": "tab-A"})");
  ASSERT_EQ(started.status, 200) << started.body;
  Json s = started.json();
  EXPECT_EQ(keys(s), (std::vector<std::string>{
                         "started", "session_token", "secret", "locked_tab_id", "clean",
                         "blocked_apps", "ai_tabs", "ai_extensions", "exam_id", "session_count",
                         "is_first_session", "device_id", "identity_violations"}));
  EXPECT_EQ(s["session_token"], "tok-1");
  EXPECT_EQ(s["locked_tab_id"], "tab-A");
  EXPECT_EQ(s["session_count"], 1);
  EXPECT_EQ(s["is_first_session"], true);
  EXPECT_EQ(s["identity_violations"], Json::array());
  EXPECT_TRUE(std::regex_match(s["device_id"].get<std::string>(), std::regex("^[0-9a-f]{32}$")));
  const std::string secret = s["secret"];
  EXPECT_TRUE(std::regex_match(secret, std::regex("^[0-9a-f]{64}$")));
  EXPECT_EQ(started.header("Access-Control-Allow-Origin"), "http://localhost:5174");
  EXPECT_TRUE(box().wait_for_console("🎓 EXAM STARTED", 2s));
  EXPECT_EQ(box().log_text().find(secret), std::string::npos) << "secret logged";

  RawReply status = http_request(kPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-A"});
  ASSERT_EQ(status.status, 200);
  Json st = status.json();
  EXPECT_EQ(keys(st),
            (std::vector<std::string>{"running", "version", "clean", "exam_active", "session_token",
                                      "blocked_apps", "ai_tabs", "ai_extensions",
                                      "screenshot_count", "markdown_paste_count"}));
  EXPECT_EQ(st["exam_active"], true);
  EXPECT_EQ(st["version"], "2.1");

  RawReply other_tab = http_request(kPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-B"});
  EXPECT_EQ(other_tab.status, 409);
  EXPECT_EQ(other_tab.body,
            R"({"error": "instance_locked", "message": "Exam locked to another tab"})");

  RawReply wrong =
      http_request(kPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: nope"});
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.json()["error"], "Invalid session secret");
  RawReply detailed =
      http_request(kPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: " + secret});
  ASSERT_EQ(detailed.status, 200);
  EXPECT_EQ(keys(detailed.json()),
            (std::vector<std::string>{"timestamp", "clean", "blocked_apps", "ai_tabs",
                                      "ai_extensions", "screenshot_detected", "screenshot_count",
                                      "markdown_paste", "markdown_paste_count", "violations"}));

  RawReply stopped = stop(secret);
  ASSERT_EQ(stopped.status, 200);
  EXPECT_EQ(
      stopped.body,
      R"({"stopped": true, "screenshot_count": 0, "markdown_paste_count": 0, "violations": []})");
  RawReply after = http_request(kPort, "GET", "/status", {kAllowedOrigin});
  EXPECT_EQ(after.json()["exam_active"], false);
  EXPECT_TRUE(after.json()["session_token"].is_null());
  EXPECT_EQ(http_request(kPort, "GET", "/detailed", {kAllowedOrigin, "X-Agent-Secret: " + secret})
                .json()["error"],
            "No active exam session");
  EXPECT_EQ(stop(secret).json()["error"], "No active exam session");
}

TEST_F(Session, TabLockAndReplacement) {
  std::string secret_a =
      start(R"({"session_token": "t", "tab_id": "tab-AAAAAAAAAAAA"})").json()["secret"];
  // Another tab is refused: the locked tab's first 8 characters, then "...".
  RawReply refused = start(R"({"session_token": "u"})", {"X-Tab-Id: tab-B"});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(
      refused.body,
      R"({"error": "instance_locked", "message": "Exam is already active in another tab. Only one instance allowed.", "locked_tab_id": "tab-AAAA..."})");
  EXPECT_TRUE(box().wait_for_console(
      "  🚫 REJECTED: Tab tab-B... — exam locked to tab-AAAAAAAAAAAA...", 2s));
  // The body's tab id wins over the header; the locked tab itself may restart.
  RawReply same =
      start(R"({"session_token": "v", "tab_id": "tab-AAAAAAAAAAAA"})", {"X-Tab-Id: tab-B"});
  ASSERT_EQ(same.status, 200);
  EXPECT_NE(same.json()["secret"], secret_a);
  EXPECT_EQ(stop(secret_a).json()["error"], "Invalid session secret");
  // Without any tab id the session is replaced and no longer locked.
  RawReply untabbed = start(R"({"session_token": 42})");
  ASSERT_EQ(untabbed.status, 200) << untabbed.body;
  EXPECT_EQ(untabbed.json()["session_token"], 42);
  EXPECT_TRUE(untabbed.json()["locked_tab_id"].is_null());
  EXPECT_EQ(untabbed.json().size(), 8u) << "no identity members without an exam id";
  EXPECT_TRUE(
      box().wait_for_console("  ⚠️ No exam_id provided - identity tracking disabled", 2s));
  // Five starts use the allowance (the refused one counted too); the sixth is refused.
  RawReply fifth = start(R"({})");
  ASSERT_EQ(fifth.status, 200);
  RawReply sixth = start(R"({})");
  EXPECT_EQ(sixth.status, 403);
  EXPECT_EQ(sixth.json()["error"], "Rate limit exceeded");
  // A successful stop empties every window.
  ASSERT_EQ(stop(fifth.json()["secret"]).status, 200);
  RawReply again = start(R"({"share_token": "shared-exam", "exam_id": ""})");
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["exam_id"], "shared-exam");
  ASSERT_EQ(stop(again.json()["secret"]).status, 200);
}

TEST_F(Session, IdentityAcrossStartsAndLookup) {
  // Wrong-typed members count as absent; the exam identity store sees only text tokens.
  RawReply first = start(R"({"exam_id": "exam-2", "session_token": "s1", "tab_id": 7})");
  ASSERT_EQ(first.status, 200);
  EXPECT_TRUE(first.json()["locked_tab_id"].is_null());
  RawReply second =
      http_request(kPort, "POST", "/start",
                   {kAllowedOrigin, "User-Agent: Mozilla/5.0 Chrome/120.0 Safari/537.36"},
                   R"({"exam_id": "exam-2", "session_token": "s2"})");
  Json s = second.json();
  EXPECT_EQ(s["session_count"], 2);
  EXPECT_EQ(s["is_first_session"], false);
  ASSERT_EQ(s["identity_violations"].size(), 2u);
  EXPECT_EQ(s["identity_violations"][0]["type"], "BROWSER_SWITCH");
  EXPECT_EQ(s["identity_violations"][0]["description"], "Browser changed from Firefox to Chrome");
  EXPECT_EQ(s["identity_violations"][1]["type"], "SESSION_RESET");

  RawReply found = http_request(kPort, "GET", "/exam/exam-2", {kAllowedOrigin});
  EXPECT_EQ(keys(found.json()),
            (std::vector<std::string>{"found", "exam_id", "session_count", "first_seen",
                                      "last_seen", "violations", "device_id"}));
  EXPECT_EQ(found.json()["violations"].size(), 2u);
  EXPECT_EQ(http_request(kPort, "GET", "/exam/exam-2/exam/x", {kAllowedOrigin}).json()["exam_id"],
            "exam-2");
  RawReply missing = http_request(kPort, "GET", "/exam/abc%20x?y=1", {kAllowedOrigin});
  EXPECT_EQ(keys(missing.json()), (std::vector<std::string>{"found", "exam_id", "device_id"}));
  EXPECT_EQ(missing.json()["exam_id"], "abc%20x?y=1");
  RawReply empty = http_request(kPort, "GET", "/exam/", {kAllowedOrigin});
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.json()["error"], "Exam ID required");
  // The file beside the executable holds the record.
  std::string file = testing_support::read_file(box().bin_dir() / "exam_data.json");
  EXPECT_NE(file.find("\"exam-2\": {"), std::string::npos);
  ASSERT_EQ(stop(s["secret"]).status, 200);
}

TEST_F(Session, DiscoveryReply) {
  RawReply r = http_request(kPort, "GET", "/discover", {kAllowedOrigin});
  ASSERT_TRUE(r.json()["protocol_registered"].is_boolean());
  std::string registered = r.json()["protocol_registered"].dump();
  EXPECT_EQ(
      r.body,
      R"({"app": "vantorix-agent", "version": "2.1", "port": 47890, "protocol": "vantorix://", )"
      R"("protocol_registered": )" +
          registered +
          R"(, "exam_active": false, "instance_locked": false, "secure": true, "safe_mode": true})");
}

TEST_F(Session, RequestsWithoutOriginCannotDrainThePagesWindow) {
  // Start from fresh windows: a successful stop empties them.
  RawReply first = start(R"({})");
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(stop(first.json()["secret"]).status, 200);
  // What any page on the machine can send: GETs without an Origin header (no-cors) and
  // requests from its own, refused origin.
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(http_request(kPort, "GET", "/status", {}).status, 200) << i;
  RawReply drained = http_request(kPort, "GET", "/status", {});
  EXPECT_EQ(drained.status, 403);
  EXPECT_EQ(drained.json()["error"], "Rate limit exceeded");
  for (int i = 0; i < 10; ++i) {
    RawReply evil = http_request(kPort, "GET", "/status", {"Origin: http://evil.example"});
    ASSERT_EQ(evil.status, 403);
    ASSERT_EQ(evil.json()["error"], "Origin 'http://evil.example' not allowed");
  }
  // The exam page still has its whole allowance.
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(http_request(kPort, "GET", "/status", {kAllowedOrigin}).status, 200) << i;
  }
  EXPECT_EQ(http_request(kPort, "GET", "/status", {kAllowedOrigin}).json()["error"],
            "Rate limit exceeded");
  // A successful stop empties the windows of both sources.
  RawReply again = start(R"({})");
  ASSERT_EQ(again.status, 200) << again.body;
  ASSERT_EQ(stop(again.json()["secret"]).status, 200);
  EXPECT_EQ(http_request(kPort, "GET", "/status", {}).status, 200);
  EXPECT_EQ(http_request(kPort, "GET", "/status", {kAllowedOrigin}).status, 200);
}

}  // namespace
}  // namespace vantorix

namespace vantorix {
namespace {

class RegisterProtocol : public testing_support::RunningAgent {};

TEST_F(RegisterProtocol, AnswersWhetherTheSchemeIsRegistered) {
  RawReply r = testing_support::http_request(kPort, "POST", "/register-protocol",
                                             {"Origin: http://localhost:5174"}, "{}");
  if (VANTORIX_WITH_DESKTOP) {
    // Start-up registered the scheme already; asking again changes nothing.
    EXPECT_EQ(r.body, R"({"success": true, "registered": true})");
    EXPECT_TRUE(
        std::filesystem::exists(box().home() / ".local/share/applications/vantorix-agent.desktop"));
    EXPECT_EQ(
        testing_support::http_request(kPort, "GET", "/discover").json()["protocol_registered"],
        true);
  } else {
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, R"({"error": "Protocol handler not available", "success": false})");
  }
  RawReply refused = testing_support::http_request(kPort, "POST", "/register-protocol",
                                                   {"Origin: http://evil.example"});
  EXPECT_EQ(refused.status, 403);
}

// After its file is replaced under it, the running agent still registers the path it was started
// from, never the kernel's "... (deleted)" name for the old file.
TEST_F(RegisterProtocol, ReplacedExecutableRegistersItsPath) {
  if (!VANTORIX_WITH_DESKTOP) GTEST_SKIP() << "no registration in this build";
  namespace fs = std::filesystem;
  const fs::path entry = box().home() / ".local/share/applications/vantorix-agent.desktop";
  fs::copy_file(box().binary(), box().bin_dir() / "update.tmp");
  fs::rename(box().bin_dir() / "update.tmp", box().binary());
  fs::remove(entry);
  RawReply r = testing_support::http_request(kPort, "POST", "/register-protocol",
                                             {"Origin: http://localhost:5174"}, "{}");
  EXPECT_EQ(r.body, R"({"success": true, "registered": true})");
  std::string text = testing_support::read_file(entry);
  EXPECT_NE(text.find("\nExec=" + box().binary().string() + " %u\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("(deleted)"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantorix
