// The linear JSON reader against the library's own DOM parser, which it replaces: same
// documents, same member order, same duplicate handling; and its nesting limit, literally.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/json_text.h"

namespace vantorix {
namespace {

// The reader as it was before: the library's DOM parser (whose ordered map inserts by linear
// search). The shapes compared with it are shallow.
Json reference_parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(e.what());
  }
}

// Result of a parse as comparable text: the member order included, or the error's message.
std::string outcome(const std::function<Json()>& parse) {
  try {
    return "ok " + parse().dump();
  } catch (const std::exception& e) {  // out-of-range numbers throw the library's own type
    return std::string("error ") + e.what();
  }
}

std::string nested(const std::string& open, const std::string& inner, const std::string& close,
                   int levels) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += open;
  out += inner;
  for (int i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(JsonReader, MatchesThePreviousParserOnEveryShape) {
  std::vector<std::string> texts = {
      R"({"z": 1, "a": 2, "m": {"y": [1, 2, {"b": null}], "c": true}})",
      R"({"a": 1, "b": 2, "a": 3})",              // repeated key: first place, last value
      R"({"a": {"x": 1}, "b": 0, "a": [true]})",  // a container replaced by a later value
      R"({"a": [1], "a": {"k": {"deep": 1}}, "a": "s"})",
      R"([{"a": 1, "a": 2}, {"a": 3}, {}])",
      R"("just text")",
      R"(-12.5e3)",
      "18446744073709551615",
      "-9223372036854775808",
      R"({"\u00e9": "\ud83d\ude00", "": ""})",
      "  [ ]  ",
      R"({"session_token": {"nested": [1, {"x": null}]}})",
      // Errors: the library's messages, unchanged.
      "",
      "{not json",
      R"({"a": 1,})",
      R"({"a" 1})",
      "[1, 2",
      R"("unterminated)",
      "\"bad \x01 control\"",
      R"("\ud800")",
      "1e999",
      "[1] trailing",
      "\xff",
  };
  // Many members, with repeats spread over the whole object, crosses the reader's key index.
  std::string many = "{";
  for (int i = 0; i < 300; ++i) {
    if (i > 0) many += ", ";
    many += "\"k" + std::to_string(i % 170) + "\": " + std::to_string(i);
  }
  texts.push_back(many + "}");
  for (const auto& text : texts) {
    EXPECT_EQ(outcome([&] { return parse_json(text); }),
              outcome([&] { return reference_parse(text); }))
        << text.substr(0, 200);
  }
}

// The limit counts open arrays and objects: exactly the limit is read, one more is refused,
// whether the innermost item is a container or a plain value.
TEST(JsonReader, NestingLimitIsTheNumberOfOpenContainers) {
  const int limit = kMaxRequestJsonDepth;
  ASSERT_EQ(limit, 64);
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {nested("[", "", "]", limit), true},  // containers at the limit
      {nested("[", "", "]", limit + 1), false},
      {nested("{\"a\": ", "{}", "}", limit - 1), true},
      {nested("{\"a\": ", "{}", "}", limit), false},
      {nested("[", "1", "]", limit), true},  // a value inside the limit's containers
      {nested("[", "1", "]", limit + 1), false},
      {nested("{\"a\": ", "\"x\"", "}", limit), true},
      {nested("{\"a\": ", "\"x\"", "}", limit + 1), false},
      {nested("[{\"k\": ", "1", "}]", limit / 2), true},  // mixed: two open a level
      {"[" + nested("[{\"k\": ", "[]", "}]", limit / 2 - 1) + "]", true},
      {nested("[{\"k\": ", "[]", "}]", limit / 2), false},
      {"[" + nested("[", "", "]", limit - 1) + ", 2]", true},  // deepest branch first
      {"[2, " + nested("[", "", "]", limit) + "]", false},     // deepest branch last
  };
  for (const auto& c : cases) {
    std::string result = outcome([&] { return parse_json(c.text); });
    if (c.accepted) {
      EXPECT_EQ(result.rfind("ok ", 0), 0u) << c.text << "\n" << result;
    } else {
      EXPECT_EQ(result, "error JSON nesting too deep") << c.text;
    }
  }
  // The exam file's own deeper limit counts the same way.
  EXPECT_NO_THROW(parse_json(nested("[", "0", "]", 1000), 1000));
  EXPECT_THROW(parse_json(nested("[", "[]", "]", 1000), 1000), std::runtime_error);
}

TEST(JsonReader, HundredThousandMembersKeepTheirOrder) {
  std::string text = "{";
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += ',';
    // Descending names, so that any re-sorting would show.
    text += "\"m" + std::to_string(n - i) + "\":" + std::to_string(i);
  }
  text += ",\"m100000\":\"last\",\"session_token\":[1,{\"a\":2}]}";
  Json doc = parse_json(text);
  ASSERT_EQ(doc.size(), static_cast<std::size_t>(n) + 1);
  int i = 0;
  for (auto it = doc.begin(); it != doc.end() && i < n; ++it, ++i) {
    ASSERT_EQ(it.key(), "m" + std::to_string(n - i));
  }
  EXPECT_EQ(doc.begin().key(), "m100000") << "a repeated key keeps its first place";
  EXPECT_EQ(doc["m100000"], "last") << "and takes the last value";
  EXPECT_EQ(doc["m50000"], n - 50000);
  EXPECT_EQ(doc["session_token"], Json::parse(R"([1, {"a": 2}])"));
  EXPECT_EQ(std::prev(doc.end()).key(), "session_token");
}

}  // namespace
}  // namespace vantorix
