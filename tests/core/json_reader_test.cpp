// The linear JSON reader against the library's own DOM parser with the former depth guard,
// which it replaces: same documents, same member order, same duplicate handling, same limit.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/json_text.h"

namespace vantorix {
namespace {

// The reader as it was before: the library's DOM parser (whose ordered map inserts by linear
// search) with a depth callback.
Json reference_parse(std::string_view text, int max_depth) {
  auto guard = [max_depth](int depth, Json::parse_event_t, Json&) {
    if (depth > max_depth) throw std::runtime_error("JSON nesting too deep");
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), guard);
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
  // Nesting around the limit of 64, for arrays, objects and mixtures, empty or not.
  for (int levels : {63, 64, 65, 66}) {
    texts.push_back(nested("[", "", "]", levels));
    texts.push_back(nested("[", "1", "]", levels));
    texts.push_back(nested("{\"a\": ", "1", "}", levels));
    texts.push_back(nested("{\"a\": ", "{}", "}", levels - 1));
    texts.push_back(nested("[{\"k\": ", "[]", "}]", levels / 2));
    texts.push_back("[" + nested("[", "", "]", levels - 1) + ", 2]");
  }
  for (const auto& text : texts) {
    EXPECT_EQ(outcome([&] { return parse_json(text); }),
              outcome([&] { return reference_parse(text, 64); }))
        << text.substr(0, 200);
  }
  // The file reader's own deeper limit.
  const std::string deep = nested("[", "0", "]", 1000);
  EXPECT_EQ(outcome([&] { return parse_json(deep, 1000); }),
            outcome([&] { return reference_parse(deep, 1000); }));
  EXPECT_THROW(parse_json(nested("[", "0", "]", 1001), 1000), std::runtime_error);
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
