#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "persistence/exam_data.h"
#include "persistence_test_support.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using testing_support::log_messages;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

const std::string kFileDevice = "00112233445566778899aabbccddeeff";

struct BadFile {
  std::string name;
  std::string bytes;
};

const std::vector<BadFile> kBadFiles = {
    {"invalid JSON", R"({"device_id": "00112233445566778899aabbccddeeff", "exams": )"},
    {"empty file", ""},
    {"array at top level", R"([{"device_id": "00112233445566778899aabbccddeeff"}])"},
    {"text at top level", R"("00112233445566778899aabbccddeeff")"},
    {"exams not an object", R"({"device_id": "00112233445566778899aabbccddeeff", "exams": [1]})"},
    {"invalid UTF-8", "{\"device_id\": \"00112233445566778899aabbccddeeff\", \"x\": \"\xFF\"}"},
    // The parser's message quotes the whole broken token; the warning holds only an excerpt.
    {"unterminated megabyte string", "{\"exams\": {\"" + std::string(1 << 20, 'x')},
};

// The one load warning, and the path it says the file was kept as.
fs::path kept_path_from(const std::vector<std::string>& messages) {
  static const std::regex warning(R"(^  ⚠️ Could not load exam data: .+ \(kept as (.+)\)$)");
  std::smatch m;
  if (messages.size() != 1 || !std::regex_match(messages[0], m, warning)) return {};
  return m[1].str();
}

TEST(BadFile, IsSetAsideWithItsBytesAndReplacedByAFreshDocument) {
  for (const auto& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    const auto file = dir.path() / "exam_data.json";
    write_text(file, bad.bytes);

    testing::internal::CaptureStdout();
    ExamPersistence store(file);
    const auto messages = log_messages(testing::internal::GetCapturedStdout());
    const fs::path kept = kept_path_from(messages);
    ASSERT_FALSE(kept.empty()) << (messages.empty() ? "no log line" : messages[0]);
    EXPECT_LE(messages[0].size(), 1024u);
    EXPECT_EQ(kept.parent_path(), dir.path());
    EXPECT_TRUE(std::regex_match(kept.filename().string(),
                                 std::regex(R"(exam_data\.json\.bad-\d{8}-\d{6})")))
        << kept;
    EXPECT_EQ(read_text(kept), bad.bytes);
    EXPECT_FALSE(fs::exists(file));

    EXPECT_NE(store.device_id(), kFileDevice);
    EXPECT_EQ(store.device_id().size(), 32u);
    testing::internal::CaptureStdout();
    store.start_exam_session("e", "t", "ua");
    testing::internal::GetCapturedStdout();
    const Json doc = parse_json(read_text(file));
    EXPECT_EQ(doc["device_id"], store.device_id());
    EXPECT_TRUE(doc.contains("created_at"));
    EXPECT_TRUE(doc["exams"].contains("e"));
    EXPECT_EQ(read_text(kept), bad.bytes);
  }
}

TEST(BadFile, EarlierSetAsideFilesAreNeverReplaced) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  std::vector<fs::path> kept;
  for (const std::string bytes : {"first broken", "second broken", "third broken"}) {
    write_text(file, bytes);
    testing::internal::CaptureStdout();
    ExamPersistence store(file);
    kept.push_back(kept_path_from(log_messages(testing::internal::GetCapturedStdout())));
  }
  // Within one second the names differ only by their suffix.
  EXPECT_NE(kept[0], kept[1]);
  EXPECT_NE(kept[1], kept[2]);
  EXPECT_NE(kept[0], kept[2]);
  EXPECT_EQ(read_text(kept[0]), "first broken");
  EXPECT_EQ(read_text(kept[1]), "second broken");
  EXPECT_EQ(read_text(kept[2]), "third broken");
}

struct WrongRecord {
  std::string name;
  std::string record;  // JSON text stored under "bad"
  std::optional<std::string> token;
  std::string browser;
  std::vector<std::string> types;
  std::int64_t session_count;
  std::string original_session;  // of a SESSION_RESET, when one is reported
  std::string stored_after;      // the record as stored afterwards; "" when a new one replaces it
};

const std::vector<WrongRecord> kWrongRecords = {
    {"text record", R"("text")", "tok-b", "UA2", {}, 1, "", ""},
    {"list record", R"([1, 2])", "tok-b", "UA2", {}, 1, "", ""},
    {"empty record", R"({})", "tok-b", "UA2", {}, 1, "", ""},
    {"members of wrong types read as absent",
     R"({"first_browser": 42, "current_session_id": 7, "session_count": "3", "violations": "x"})",
     "tok-b",
     "UA2",
     {},
     1,
     "",
     R"({"first_browser":42,"current_session_id":"tok-b","session_count":"3","violations":"x",)"
     R"("current_browser":"UA2","last_seen":"{NOW}"})"},
    {"non-list violations replaced when a violation is added",
     R"({"first_browser": "UA1", "current_session_id": "tok-a", "session_count": 2.5,)"
     R"( "violations": {"a": 1}})",
     "tok-b",
     "UA2",
     {"BROWSER_SWITCH", "SESSION_RESET"},
     2,
     "...",
     ""},
    {"non-text first session id shows as empty",
     R"({"first_browser": "UA1", "first_session_id": 5, "current_session_id": "tok-a",)"
     R"( "session_count": 4})",
     "tok-b",
     "UA1",
     {"SESSION_RESET"},
     5,
     "...",
     ""},
};

TEST(BadFile, RecordsOfWrongTypesNeverCrashAndReadAsAbsent) {
  for (const auto& c : kWrongRecords) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.path() / "exam_data.json";
    write_text(file, R"({"device_id": ")" + kFileDevice + R"(", "exams": {"before": {"a": 1},)" +
                         R"( "bad": )" + c.record + R"(, "after": {"a": 2}}})");
    ExamPersistence store(file);
    const Json original = parse_json(c.record);
    if (!original.is_object()) {
      EXPECT_FALSE(store.get_exam("bad").has_value());
    }

    testing::internal::CaptureStdout();
    const Json result = store.start_exam_session("bad", c.token, c.browser);
    testing::internal::GetCapturedStdout();

    std::vector<std::string> types;
    for (const auto& v : result["violations"]) types.push_back(v["type"].get<std::string>());
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(result["session_count"], c.session_count);
    EXPECT_EQ(result["is_first_session"], c.session_count == 1);
    EXPECT_EQ(result["device_id"], kFileDevice);
    for (const auto& v : result["violations"]) {
      if (v["type"] == "SESSION_RESET") {
        EXPECT_EQ(v["original_session"], c.original_session);
      }
    }

    const Json doc = parse_json(read_text(file));
    std::vector<std::string> keys;
    for (const auto& item : doc["exams"].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"before", "bad", "after"}));
    const Json& stored = doc["exams"]["bad"];
    if (!c.stored_after.empty()) {
      std::string expected = c.stored_after;
      expected.replace(expected.find("{NOW}"), 5, stored["last_seen"].get<std::string>());
      EXPECT_EQ(stored.dump(), expected);
    } else if (original.is_object() && !original.empty()) {
      EXPECT_EQ(stored["session_count"], c.session_count);
      EXPECT_EQ(stored["violations"], result["violations"]);
    } else {
      EXPECT_EQ(stored["exam_id"], "bad");
      EXPECT_EQ(stored["first_browser"], c.browser);
      EXPECT_EQ(stored["violations"], Json::array());
    }
  }
}

TEST(BadFile, DeviceIdThatIsNotTextReadsAsUnknownAndIsKept) {
  TempDir dir;
  const auto file = dir.path() / "exam_data.json";
  write_text(file, R"({"device_id": 5, "exams": {}})");
  ExamPersistence store(file);
  EXPECT_EQ(store.device_id(), "unknown");
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.start_exam_session("e", "t", "ua")["device_id"], "unknown");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parse_json(read_text(file))["device_id"], 5);
}

}  // namespace
}  // namespace vantorix
