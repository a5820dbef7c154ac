#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/exam_data.h"
#include "persistence_test_support.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using testing_support::TempDir;

const std::string kChrome =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";
const std::string kFirefox =
    "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0";
const std::string kLongA = "token-abcdefghijklmnopqrstuvwxyz";
const std::string kLongB =
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 22 x U+00E9

struct Start {
  std::optional<std::string> token;
  std::string browser;
};

struct RuleCase {
  std::string name;
  std::vector<Start> starts;
  // What the last start reports.
  std::vector<std::string> types;
  std::int64_t session_count;
  bool is_first_session;
  // original_session and new_session of its SESSION_RESET, when it reports one.
  std::string original_session;
  std::string new_session;
};

const std::vector<RuleCase> kRuleCases = {
    {"first start", {{"tok-a", kChrome}}, {}, 1, true, "", ""},
    {"same browser and token again", {{"tok-a", kChrome}, {"tok-a", kChrome}}, {}, 1, true, "", ""},
    {"browser switch",
     {{"tok-a", kChrome}, {"tok-a", kFirefox}},
     {"BROWSER_SWITCH"},
     1,
     true,
     "",
     ""},
    {"second browser again is still a switch",
     {{"tok-a", kChrome}, {"tok-a", kFirefox}, {"tok-a", kFirefox}},
     {"BROWSER_SWITCH"},
     1,
     true,
     "",
     ""},
    {"back to the first browser",
     {{"tok-a", kChrome}, {"tok-a", kFirefox}, {"tok-a", kChrome}},
     {},
     1,
     true,
     "",
     ""},
    {"session reset",
     {{"tok-a", kChrome}, {"tok-b", kChrome}},
     {"SESSION_RESET"},
     2,
     false,
     "tok-a...",
     "tok-b..."},
    {"first token again is another reset",
     {{"tok-a", kChrome}, {"tok-b", kChrome}, {"tok-a", kChrome}},
     {"SESSION_RESET"},
     3,
     false,
     "tok-a...",
     "tok-a..."},
    {"latest token again after a reset",
     {{"tok-a", kChrome}, {"tok-b", kChrome}, {"tok-b", kChrome}},
     {},
     2,
     false,
     "",
     ""},
    {"switch and reset at once",
     {{"tok-a", kChrome}, {"tok-b", kFirefox}},
     {"BROWSER_SWITCH", "SESSION_RESET"},
     2,
     false,
     "tok-a...",
     "tok-b..."},
    {"no token is never a reset",
     {{"tok-a", kChrome}, {std::nullopt, kChrome}},
     {},
     1,
     true,
     "",
     ""},
    {"a token after no token is no reset",
     {{"tok-a", kChrome}, {std::nullopt, kChrome}, {"tok-b", kChrome}},
     {},
     1,
     true,
     "",
     ""},
    {"empty token is never a reset",
     {{"tok-a", kChrome}, {"", kChrome}, {"tok-b", kChrome}},
     {},
     1,
     true,
     "",
     ""},
    {"reset after a null first token",
     {{std::nullopt, kChrome}, {"tok-a", kChrome}, {"tok-b", kChrome}},
     {"SESSION_RESET"},
     2,
     false,
     "...",
     "tok-b..."},
    {"first start with empty browser never switches",
     {{"tok-a", ""}, {"tok-a", kFirefox}},
     {},
     1,
     true,
     "",
     ""},
    {"empty browser now is no switch", {{"tok-a", kChrome}, {"tok-a", ""}}, {}, 1, true, "", ""},
    {"long tokens cut at 20 code points",
     {{kLongA, kChrome}, {kLongB, kChrome}},
     {"SESSION_RESET"},
     2,
     false,
     "token-abcdefghijklmn...",
     kLongB.substr(0, 40) + "..."},
};

TEST(IdentityRules, TableOfStarts) {
  for (const auto& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ExamPersistence store(dir.path() / "exam_data.json");
    testing::internal::CaptureStdout();
    Json result;
    for (const auto& s : c.starts) result = store.start_exam_session("exam-1", s.token, s.browser);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(result["exam_id"], "exam-1");
    EXPECT_EQ(result["session_count"], c.session_count);
    EXPECT_EQ(result["is_first_session"], c.is_first_session);
    EXPECT_EQ(result["device_id"], store.device_id());
    std::vector<std::string> types;
    for (const auto& v : result["violations"]) types.push_back(v["type"].get<std::string>());
    EXPECT_EQ(types, c.types);
    for (const auto& v : result["violations"]) {
      if (v["type"] == "SESSION_RESET") {
        EXPECT_EQ(v["original_session"], c.original_session);
        EXPECT_EQ(v["new_session"], c.new_session);
        EXPECT_EQ(v["session_count"], c.session_count);
      } else {
        EXPECT_EQ(v["original_browser"], c.starts.front().browser);
        EXPECT_EQ(v["detected_browser"], c.starts.back().browser);
      }
    }

    // The record keeps the first start and follows the latest one.
    auto record = store.get_exam("exam-1");
    ASSERT_TRUE(record.has_value());
    const Start& first = c.starts.front();
    const Start& last = c.starts.back();
    EXPECT_EQ((*record)["first_browser"], first.browser);
    EXPECT_EQ((*record)["first_session_id"], first.token ? Json(*first.token) : Json(nullptr));
    EXPECT_EQ((*record)["current_browser"], last.browser);
    EXPECT_EQ((*record)["current_session_id"], last.token ? Json(*last.token) : Json(nullptr));
    EXPECT_EQ((*record)["session_count"], c.session_count);
  }
}

TEST(IdentityRules, RecordsResultAndLogLinesInTheirExactForm) {
  TempDir dir;
  ExamPersistence store(dir.path() / "exam_data.json");
  testing::internal::CaptureStdout();
  Json first = store.start_exam_session("exam-1", "tok-a", kChrome);
  Json second = store.start_exam_session("exam-1", "tok-b", kFirefox);
  store.start_exam_session("abcdefghijklmnopqrstuvwxyz", std::nullopt, "curl/8.0");
  auto messages = testing_support::log_messages(testing::internal::GetCapturedStdout());

  const std::vector<std::string> expected_log = {
      "  📝 New exam registered: exam-1...",
      "     Browser: Chrome",
      "  🚨 BROWSER SWITCH DETECTED!",
      "     Original: Chrome",
      "     Current:  Firefox",
      "  🚨 SESSION RESET DETECTED!",
      "     This is session attempt #2",
      "  📝 New exam registered: abcdefghijklmnopqrst...",
      "     Browser: curl/8.0",
  };
  EXPECT_EQ(messages, expected_log);

  const std::string device = store.device_id();
  EXPECT_EQ(first.dump(), R"({"exam_id":"exam-1","session_count":1,"is_first_session":true,)"
                          R"("violations":[],"device_id":")" +
                              device + "\"}");

  auto record = store.get_exam("exam-1");
  ASSERT_TRUE(record.has_value());
  const std::string t1 = (*record)["first_seen"].get<std::string>();
  const std::string t2 = (*record)["last_seen"].get<std::string>();
  EXPECT_TRUE(testing_support::is_iso_timestamp(t1)) << t1;
  EXPECT_TRUE(testing_support::is_iso_timestamp(t2)) << t2;

  const std::string switch_v = R"({"type":"BROWSER_SWITCH","severity":"CRITICAL",)"
                               R"("original_browser":")" +
                               kChrome + R"(","detected_browser":")" + kFirefox +
                               R"(","timestamp":")" + t2 +
                               R"(","description":"Browser changed from Chrome to Firefox"})";
  const std::string reset_v = R"({"type":"SESSION_RESET","severity":"HIGH",)"
                              R"("original_session":"tok-a...","new_session":"tok-b...",)"
                              R"("session_count":2,"timestamp":")" +
                              t2 + R"j(","description":"Session reset detected (attempt #2)"})j";
  EXPECT_EQ(second.dump(), R"({"exam_id":"exam-1","session_count":2,"is_first_session":false,)"
                           R"("violations":[)" +
                               switch_v + "," + reset_v + R"(],"device_id":")" + device + "\"}");
  EXPECT_EQ(record->dump(),
            R"({"exam_id":"exam-1","first_browser":")" + kChrome +
                R"(","first_session_id":"tok-a","current_browser":")" + kFirefox +
                R"(","current_session_id":"tok-b","first_seen":")" + t1 + R"(","last_seen":")" +
                t2 + R"(","session_count":2,"violations":[)" + switch_v + "," + reset_v + "]}");
}

TEST(IdentityRules, GetExamIsAnExactKeyCopy) {
  TempDir dir;
  ExamPersistence store(dir.path() / "exam_data.json");
  testing::internal::CaptureStdout();
  store.start_exam_session("Exam-1", "tok-a", kChrome);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(store.get_exam("exam-1").has_value());
  auto copy = store.get_exam("Exam-1");
  ASSERT_TRUE(copy.has_value());
  (*copy)["session_count"] = 99;
  EXPECT_EQ((*store.get_exam("Exam-1"))["session_count"], 1);
}

}  // namespace
}  // namespace vantorix
