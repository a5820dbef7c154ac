#include "core/json_text.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace vantorix {
namespace {

TEST(ReplyText, OneLineWithSpacedSeparatorsAndAsciiEscapes) {
  Json v = Json::object();
  v["error"] = "Not found";
  v["success"] = false;
  EXPECT_EQ(to_reply_text(v), R"({"error": "Not found", "success": false})");

  Json w = Json::object();
  w["z"] = Json::array({1, nullptr, true, Json::object(), Json::array()});
  w["a"] = "caf\u00e9 \u2603 \U0001F600 \"q\" \\ \n\t\x01\x7f";
  EXPECT_EQ(to_reply_text(w),
            "{\"z\": [1, null, true, {}, []], \"a\": \"caf\\u00e9 \\u2603 \\ud83d\\ude00 "
            "\\\"q\\\" \\\\ \\n\\t\\u0001\\u007f\"}");
}

TEST(ReplyText, DeepDocumentsDoNotExhaustTheStack) {
  Json deep = Json::array();
  Json* cur = &deep;
  for (int i = 0; i < 100000; ++i) {
    cur->push_back(Json::array());
    cur = &(*cur)[0];
  }
  std::string text = to_reply_text(deep);
  EXPECT_EQ(text.size(), 2u * 100001u);
}

TEST(FileText, IndentedAsciiWithoutFinalLineBreak) {
  Json doc = Json::object();
  doc["device_id"] = "d";
  doc["exams"] = Json::object();
  doc["list"] = Json::array({"\u00fc", 2});
  const char* expected =
      "{\n"
      "  \"device_id\": \"d\",\n"
      "  \"exams\": {},\n"
      "  \"list\": [\n"
      "    \"\\u00fc\",\n"
      "    2\n"
      "  ]\n"
      "}";
  EXPECT_EQ(to_file_text(doc), expected);
  std::string crlf = to_file_text(doc, "\r\n");
  EXPECT_EQ(crlf.find('\n'), crlf.find("\r\n") + 1);
  EXPECT_EQ(crlf.back(), '}');
}

TEST(ParseJson, RefusesInvalidAndTooDeepText) {
  EXPECT_EQ(parse_json(R"({"a": [1, 2]})")["a"][1], 2);
  EXPECT_THROW(parse_json("{not json"), std::runtime_error);
  EXPECT_THROW(parse_json("[1e400]"), std::runtime_error);  // beyond the range of a double
  EXPECT_THROW(parse_json(std::string(1000, '[') + std::string(1000, ']')), std::runtime_error);
}

TEST(Utf8, LossyDecodingAndCodePointCounts) {
  EXPECT_EQ(decode_utf8_lossy("ok\xff!"), "ok\xEF\xBF\xBD!");
  EXPECT_EQ(decode_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // truncated sequence: one
  EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(decode_utf8_lossy("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(code_point_count("h\xC3\xA9\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(first_code_points("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(shorten("abc", 20), "abc...");
  EXPECT_EQ(shorten(std::string(25, 'x'), 20), std::string(20, 'x') + "...");
  EXPECT_EQ(to_lower("ChatGPT \xC3\x84"), "chatgpt \xC3\xA4");
}

}  // namespace
}  // namespace vantorix
