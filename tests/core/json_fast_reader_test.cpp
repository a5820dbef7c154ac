// The fast JSON reader against the library's lexer under the same builder: for every text the
// same document (types and the bits of every double included) or the same error; and the fast
// reader really reads the common forms itself instead of handing them on.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json_fast_reader.h"
#include "core/json_reader.h"
#include "core/json_text.h"

namespace vantorix {
namespace {

// Every value with its exact type: 1, 1u and 1.0 compare equal as JSON, but are not the same.
void typed(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::object:
      out += '{';
      for (auto it = v.begin(); it != v.end(); ++it) {
        out += Json(it.key()).dump() + ':';
        typed(*it, out);
        out += ',';
      }
      out += '}';
      break;
    case Json::value_t::array:
      out += '[';
      for (const auto& item : v) {
        typed(item, out);
        out += ',';
      }
      out += ']';
      break;
    case Json::value_t::number_integer:
      out += "i" + std::to_string(v.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += "u" + std::to_string(v.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      out += "f" + std::to_string(std::bit_cast<std::uint64_t>(v.get<double>()));
      break;
    default:
      out += v.dump();  // strings (escaped), booleans, null
  }
}

std::string outcome(const std::function<Json()>& parse) {
  try {
    std::string out = "ok ";
    typed(parse(), out);
    return out;
  } catch (const std::exception& e) {
    return std::string("error ") + e.what();
  }
}

constexpr int kDepth = kMaxRequestJsonDepth;

std::string library(std::string_view text) {
  return outcome([&] { return read_ordered_json_by_library(text, kDepth); });
}

std::string fast(std::string_view text) {
  return outcome([&] {
    Json out;
    if (!read_json_fast(text, kDepth, out)) throw std::runtime_error("declined");
    return out;
  });
}

std::string both(std::string_view text) {
  return outcome([&] { return read_ordered_json(text, kDepth); });
}

std::string many_members(int n, int distinct) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    text += "\"k" + std::to_string(i % distinct) + "\": [" + std::to_string(i) + "]";
  }
  return text + "}";
}

TEST(JsonFastReader, ReadsValidTextExactlyAsTheLibrary) {
  const std::vector<std::string> texts = {
      // Numbers at every edge of the library's integer and double rules.
      "0", "-0", "-0.0", "0.0", "1", "-1", "1.5", "-1.5e-3", "1E2", "1e+2", "1e-2", "0.1",
      "9007199254740993", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "99999999999999999999", "123456789012345678901234567890", "4.9e-324",
      "2.2250738585072011e-308", "1.7976931348623157e308", "100000000000000000000000e-10",
      "0." + std::string(800, '3') + "5e-3", std::string(300, '9'),
      // Strings: escapes, surrogate pairs, every length of UTF-8, DEL and NUL by escape.
      R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u0000\u001f\u007F")",
      R"("\u00e9\u00C9\u20ac\uFFFF")", R"("\ud83d\ude00 and \uDBFF\uDFFF")",
      "\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 "
      "\xF4\x8F\xBF\xBF\"",
      "\"\x7F\"", "\"caf\xC3\xA9\\n\"",
      // Structure and white space.
      " \t\r\n[ 1 , 2 ,\n3 ] \r\n", "[]", "{}", "[[], {}, [[]], {\"a\": {}}]", "true", "false",
      "null", R"([true, false, null, "x", 1, -1, 1.5])", R"({"a": 1, "b": 2, "a": 3})",
      R"({"a": {"x": 1}, "b": 0, "a": [true]})", R"([{"a": 1, "a": 2}, {"a": 3}, {}])",
      R"({"": "", " ": " "})", many_members(300, 170), many_members(40, 40),
      R"({"session_token": {"nested": [1, {"x": null}]}, "tab_id": "t-1"})",
      std::string(kDepth, '[') + std::string(kDepth, ']')};
  for (const auto& text : texts) {
    const std::string expected = library(text);
    ASSERT_EQ(expected.rfind("ok ", 0), 0u) << text.substr(0, 80) << "\n" << expected;
    EXPECT_EQ(fast(text), expected) << text.substr(0, 80);
    EXPECT_EQ(both(text), expected) << text.substr(0, 80);
  }
}

// What the fast reader leaves to the library: every error (whose message the library writes),
// and the few forms it does not read itself. The result is the library's either way.
TEST(JsonFastReader, HandsErrorsAndRareFormsToTheLibrary) {
  const std::vector<std::string> texts = {
      // Errors.
      "", " ", "{not json", R"({"a": 1,})", R"({"a" 1})", R"({1: 2})", R"(["a" "b"])", "[1, 2",
      "[1,]", "[,1]", R"({"a":})", "[01]", "-", "1.", ".5", "+1", "1e", "1e+", "--1", "tru", "nul",
      "falsey", "[true1]", R"("unterminated)", "\"bad \x01 control\"", "\"tab\tinside\"", R"("\x")",
      R"("\u12")", R"("\u12G4")", R"("\ud800")", R"("\ud800\u0041")", R"("\udc00")", R"("\ud800\")",
      "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xC3\"", "\"\xE2\x82\"", "\"\x80\"",
      "\xff", "1e999", "-1e999", "1.7976931348623159e308", "[1] trailing", "[1] [2]", "]", "}", "[",
      "{", "{\"a\"", "{\"a\":", std::string(kDepth + 1, '[') + std::string(kDepth + 1, ']'),
      "[1, " + std::string(kDepth, '[') + std::string(kDepth, ']') + "]",
      // Accepted by the library, left to it: a byte-order mark, a NUL ending the text early,
      // doubles that underflow.
      "\xEF\xBB\xBF{\"a\": 1}", std::string("{}\0garbage", 10), std::string("[1] \0", 5), "1e-400",
      "-2.4e-324"};
  for (const auto& text : texts) {
    EXPECT_EQ(fast(text), "error declined") << text.substr(0, 80);
    EXPECT_EQ(both(text), library(text)) << text.substr(0, 80);
  }
}

// Random texts made of JSON's own pieces, most of them broken somewhere: whatever the fast
// reader accepts, the library reads the same; whatever it declines comes out as the library's.
TEST(JsonFastReader, AgreesWithTheLibraryOnRandomTexts) {
  const std::vector<std::string> pieces = {"{",
                                           "}",
                                           "[",
                                           "]",
                                           ",",
                                           ":",
                                           " ",
                                           "\n",
                                           "\"a\"",
                                           "\"b\"",
                                           "\"\\u00e9\"",
                                           "\"\\ud83d\\ude00\"",
                                           "\"\\n\"",
                                           "\"\xC3\xA9\"",
                                           "\"",
                                           "\\",
                                           "0",
                                           "-0",
                                           "12",
                                           "-7",
                                           "1.25",
                                           "1e3",
                                           "-2.5E-2",
                                           ".",
                                           "e",
                                           "true",
                                           "false",
                                           "null",
                                           "18446744073709551616",
                                           "1e400",
                                           "\x01",
                                           "\xC3"};
  std::mt19937 rng(20261216);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
    const std::string expected = library(text);
    const std::string got = fast(text);
    if (got != "error declined") {
      ++accepted;
      EXPECT_EQ(got, expected) << text;
    }
    EXPECT_EQ(both(text), expected) << text;
  }
  EXPECT_GT(accepted, 100) << "the random texts should include valid ones";
}

// A random valid document, nested a few levels.
std::string random_document(std::mt19937& rng, int depth) {
  static const std::vector<std::string> scalars = {"0",
                                                   "-0",
                                                   "7",
                                                   "-12",
                                                   "3.5",
                                                   "-0.25e-3",
                                                   "1E+9",
                                                   "true",
                                                   "false",
                                                   "null",
                                                   "\"\"",
                                                   "\"k\"",
                                                   "\"\\u00e9\"",
                                                   "\"\\\"q\\\"\"",
                                                   "\"\xE2\x82\xAC\"",
                                                   "\"\\ud83d\\ude00\"",
                                                   "18446744073709551615",
                                                   "-9223372036854775808"};
  const unsigned kind = depth <= 0 ? 2 : rng() % 3;
  if (kind == 2) return scalars[rng() % scalars.size()];
  const bool object = kind == 0;
  std::string out = object ? "{" : "[";
  const int n = static_cast<int>(rng() % 5);
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += rng() % 2 ? "," : " , ";
    if (object) out += "\"" + std::string(1, static_cast<char>('a' + rng() % 4)) + "\":";
    out += random_document(rng, depth - 1);
  }
  return out + (object ? "}" : "]");
}

// Valid documents, and the same with one byte changed, dropped or added.
TEST(JsonFastReader, AgreesWithTheLibraryOnDocumentsAndTheirCorruptions) {
  std::mt19937 rng(1216);
  const std::string bytes = "{}[],:\"\\ 0-.eEtfnu\x01\xC3\xA9";
  int read_fast = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string text = random_document(rng, 4);
    const std::string valid = library(text);
    ASSERT_EQ(valid.rfind("ok ", 0), 0u) << text;
    EXPECT_EQ(fast(text), valid) << text;
    read_fast += fast(text) == valid;
    const std::size_t at = rng() % (text.size() + 1);
    const char b = bytes[rng() % bytes.size()];
    switch (rng() % 3) {
      case 0:
        if (at < text.size()) text[at] = b;
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        text.insert(at, 1, b);
    }
    const std::string expected = library(text);
    const std::string got = fast(text);
    if (got != "error declined") {
      EXPECT_EQ(got, expected) << text;
    }
    EXPECT_EQ(both(text), expected) << text;
  }
  EXPECT_EQ(read_fast, 5000);
}

}  // namespace
}  // namespace vantorix
