#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/json_text.h"
#include "persistence/exam_data.h"
#include "persistence_test_support.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

bool is_device_id(const Json& value) {
  static const std::regex hex32("[0-9a-f]{32}");
  return value.is_string() && std::regex_match(value.get<std::string>(), hex32);
}

// A prepared document on one line, with a member the agent does not know, an empty record and an
// empty list: the store must write all of it back, in its order, in the file form.
const char* const kPrepared =
    R"({"device_id":"00112233445566778899aabbccddeeff","note":"caf\u00e9","exams":{"old":)"
    R"({"exam_id":"old","first_browser":"Mozilla/5.0 Chrome/120","first_session_id":"tok-a",)"
    R"("current_browser":"Mozilla/5.0 Chrome/120","current_session_id":"tok-a",)"
    R"("first_seen":"2024-01-02T03:04:05.123456","last_seen":"2024-01-02T03:04:05.123456",)"
    R"("session_count":1,"violations":[]},"empty":{}},"tail":[]})";

const char* const kExpectedFile = R"j({
  "device_id": "00112233445566778899aabbccddeeff",
  "note": "caf\u00e9",
  "exams": {
    "old": {
      "exam_id": "old",
      "first_browser": "Mozilla/5.0 Chrome/120",
      "first_session_id": "tok-a",
      "current_browser": "Navigateur \u00e9 \ud83d\ude00",
      "current_session_id": "tok-b",
      "first_seen": "2024-01-02T03:04:05.123456",
      "last_seen": "{T1}",
      "session_count": 2,
      "violations": [
        {
          "type": "BROWSER_SWITCH",
          "severity": "CRITICAL",
          "original_browser": "Mozilla/5.0 Chrome/120",
          "detected_browser": "Navigateur \u00e9 \ud83d\ude00",
          "timestamp": "{T1}",
          "description": "Browser changed from Chrome to Navigateur \u00e9 \ud83d\ude00"
        },
        {
          "type": "SESSION_RESET",
          "severity": "HIGH",
          "original_session": "tok-a...",
          "new_session": "tok-b...",
          "session_count": 2,
          "timestamp": "{T1}",
          "description": "Session reset detected (attempt #2)"
        }
      ]
    },
    "empty": {},
    "neu": {
      "exam_id": "neu",
      "first_browser": "Mozilla/5.0 Firefox/121",
      "first_session_id": null,
      "current_browser": "Mozilla/5.0 Firefox/121",
      "current_session_id": null,
      "first_seen": "{T2}",
      "last_seen": "{T2}",
      "session_count": 1,
      "violations": []
    }
  },
  "tail": []
})j";

TEST(ExamFile, WritesTheDocumentInItsExactFileForm) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  write_text(file, kPrepared);
  ExamPersistence store(file);
  EXPECT_EQ(store.device_id(), "00112233445566778899aabbccddeeff");
  // A second name for the old file: a save that rewrote the file in place (and could be torn by
  // an interruption) would change these bytes too.
  const auto old_link = dir.path() / "old-link";
  fs::create_hard_link(file, old_link);

  testing::internal::CaptureStdout();
  store.start_exam_session("old", "tok-b", "Navigateur \xC3\xA9 \xF0\x9F\x98\x80");
  store.start_exam_session("neu", std::nullopt, "Mozilla/5.0 Firefox/121");
  testing::internal::GetCapturedStdout();

  const std::string t1 = (*store.get_exam("old"))["last_seen"].get<std::string>();
  const std::string t2 = (*store.get_exam("neu"))["first_seen"].get<std::string>();
  ASSERT_TRUE(testing_support::is_iso_timestamp(t1)) << t1;
  ASSERT_TRUE(testing_support::is_iso_timestamp(t2)) << t2;
  const std::string expected = replace_all(replace_all(kExpectedFile, "{T1}", t1), "{T2}", t2);
  EXPECT_EQ(read_text(file), expected);
  EXPECT_EQ(read_text(old_link), kPrepared);
  EXPECT_TRUE(testing_support::names_containing(dir.path(), ".tmp-").empty());
}

TEST(ExamFile, MissingFileGivesAFreshDocumentWrittenOnlyByAStart) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  testing::internal::CaptureStdout();
  std::string first_id;
  {
    ExamPersistence store(file);
    first_id = store.device_id();
  }
  ExamPersistence store(file);
  EXPECT_TRUE(testing_support::log_messages(testing::internal::GetCapturedStdout()).empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(is_device_id(Json(first_id))) << first_id;
  EXPECT_TRUE(is_device_id(Json(store.device_id())));
  EXPECT_NE(store.device_id(), first_id);  // a new identity on every start-up until saved

  testing::internal::CaptureStdout();
  store.start_exam_session("e", "t", "ua");
  testing::internal::GetCapturedStdout();
  const Json doc = parse_json(read_text(file));
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"device_id", "created_at", "exams"}));
  EXPECT_EQ(doc["device_id"], store.device_id());
  EXPECT_TRUE(testing_support::is_iso_timestamp(doc["created_at"].get<std::string>()));
  EXPECT_EQ(keys_of(doc["exams"]), std::vector<std::string>{"e"});

  ExamPersistence reloaded(file);
  EXPECT_EQ(reloaded.device_id(), store.device_id());
  EXPECT_EQ(reloaded.get_exam("e"), store.get_exam("e"));
}

TEST(ExamFile, MissingMembersAreAppendedAndOthersKept) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  write_text(file, R"({"z": 1, "a": {"b": [true, null, 2.5]}})");
  ExamPersistence store(file);
  testing::internal::CaptureStdout();
  store.start_exam_session("e", "t", "ua");
  EXPECT_TRUE(testing_support::log_messages(testing::internal::GetCapturedStdout()).size() == 2);

  const Json doc = parse_json(read_text(file));
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"z", "a", "exams", "device_id"}));
  EXPECT_EQ(doc["a"], parse_json(R"({"b": [true, null, 2.5]})"));
  EXPECT_TRUE(is_device_id(doc["device_id"]));
  EXPECT_EQ(doc["device_id"], store.device_id());
}

TEST(ExamFile, ExistingExamKeepsItsPlace) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  testing::internal::CaptureStdout();
  {
    ExamPersistence store(file);
    for (const char* id : {"b", "a", "c"}) store.start_exam_session(id, "t", "ua");
  }
  ExamPersistence store(file);
  store.start_exam_session("a", "t2", "ua");
  store.start_exam_session("d", "t", "ua");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(keys_of(parse_json(read_text(file))["exams"]),
            (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_EQ((*store.get_exam("a"))["session_count"], 2);
}

}  // namespace
}  // namespace vantorix
