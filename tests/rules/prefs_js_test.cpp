// prefs.js and user.js: only plain user_pref lines count, and nothing in the file is ever run.
#include "rules/prefs_js.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

const std::vector<std::string_view> kWanted = {"a", "b", "c", "d", "x.y"};

std::string describe(const std::map<std::string, PrefValue>& prefs) {
  std::string out;
  for (const auto& [name, v] : prefs) {
    const char* kind = v.kind == PrefValue::Kind::kBool  ? "bool"
                       : v.kind == PrefValue::Kind::kInt ? "int"
                                                         : "string";
    out += name + "=" + kind + ":" + v.text + ";";
  }
  return out;
}

TEST(PrefsJs, PlainLinesOfEachType) {
  const std::string text =
      "// Mozilla User Preferences\r\n"
      "user_pref(\"a\", true);\r\n"
      "  user_pref( \"b\" , -42 ) ;\n"
      "user_pref(\"c\", \"say \\\"hi\\\" \\\\ \\u00e9\\ud83d\\ude00\");\n"
      "user_pref(\"x.y\", \"first\");\n"
      "user_pref(\"x.y\", \"second\"); // a later line wins\n"
      "user_pref(\"unwanted\", \"private\");\n"
      "user_pref(\"d\", false)";  // no semicolon, no line end
  EXPECT_EQ(describe(parse_user_prefs(text, kWanted)),
            "a=bool:true;b=int:-42;c=string:say \"hi\" \\ \xC3\xA9\xF0\x9F\x98\x80;"
            "x.y=string:second;");
}

TEST(PrefsJs, HostileLinesAreSkippedNeverEvaluated) {
  const std::vector<std::string> hostile = {
      R"(user_pref("a", 1 + 1);)",
      R"(user_pref("a", eval("true"));)",
      R"(user_pref("a", true); user_pref("b", 2);)",
      R"(user_pref("a", `template`);)",
      R"(user_pref("a", 'single');)",
      R"(user_pref("a", "unterminated);)",
      R"(user_pref("a", "bad escape \x41");)",
      R"(user_pref("a", "lone surrogate \ud800");)",
      R"(user_pref("a", 99999999999999999999);)",
      R"(user_pref("a", 1.5);)",
      R"(user_pref("a", true, "extra");)",
      R"(user_pref("a" true);)",
      R"(user_pref(a, true);)",
      R"(pref("a", true);)",
      R"(sticky_pref("a", true);)",
      R"(/* user_pref("a", true); */)",
      R"(xuser_pref("a", true);)",
      R"(user_pref("a", -);)",
      R"(user_pref("a", tru);)",
      "user_pref(\"a\", \"" + std::string(70000, 'x') + "\");",
      "user_pref(\"" + std::string(300, 'a') + "\", true);",
  };
  for (const std::string& line : hostile) {
    EXPECT_EQ(describe(parse_user_prefs(line + "\n", kWanted)), "") << line;
  }
  // A line that cannot be read leaves the value an earlier line gave.
  EXPECT_EQ(describe(parse_user_prefs("user_pref(\"a\", 7);\nuser_pref(\"a\", 7 * 6);\n", kWanted)),
            "a=int:7;");
}

TEST(PrefsJs, NoLinesAndBinaryNoise) {
  EXPECT_EQ(describe(parse_user_prefs("", kWanted)), "");
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 131) % 256);
  noise += "\nuser_pref(\"b\", 3);\n";
  EXPECT_EQ(describe(parse_user_prefs(noise, kWanted)), "b=int:3;");
}

}  // namespace
}  // namespace vantorix
