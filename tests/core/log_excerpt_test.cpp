#include "core/log_excerpt.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

const std::string kCut = "\xE2\x80\xA6(cut, ";

TEST(LogExcerpt, MakesClientTextVisibleAndShort) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"plain text", 300, "plain text"},
      {"", 300, ""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", 300, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // Terminal control: ESC sequences, line breaks, tab, NUL, DEL and C1 controls.
      {"\x1b[2J\x1b]0;owned\x07", 300, "\\x1b[2J\\x1b]0;owned\\x07"},
      {"a\r\nb\tc", 300, "a\\x0d\\x0ab\\x09c"},
      {std::string("n\0l\x7f", 4), 300, "n\\x00l\\x7f"},
      {"\xC2\x9B"
       "31m \xC2\x85",
       300, "\\u009b31m \\u0085"},
      // Bidirectional embeddings, overrides and isolates; their neighbours stay as they are.
      {"a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x81\xA9\xE2\x80\xAA\xE2\x80\x8F\xE2\x80\xAF",
       300, "a\\u202eb\\u2066c\\u2069\\u202a\xE2\x80\x8F\xE2\x80\xAF"},
      // Invalid UTF-8: one U+FFFD per maximal bad run.
      {"ok\xff\xfe!", 300, "ok\xEF\xBF\xBD\xEF\xBF\xBD!"},
      {"\xE2\x82!", 300, "\xEF\xBF\xBD!"},
      // Exactly at the limit: whole; one byte more: cut with the original length.
      {std::string(10, 'x'), 10, std::string(10, 'x')},
      {std::string(11, 'x'), 10, std::string(10, 'x') + kCut + "11 bytes)"},
      // The limit counts escaped bytes and never splits a character or an escape.
      {"abcdefgh\x1b", 10, "abcdefgh" + kCut + "9 bytes)"},
      {"abcdefghi\xC3\xA9", 10, "abcdefghi" + kCut + "11 bytes)"},
      {"abcdefgh\xC3\xA9", 10, "abcdefgh\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(excerpt_for_log(c.text, c.max), c.expected) << c.text;
  }
}

TEST(LogExcerpt, AMegabyteBecomesAFewHundredBytes) {
  std::string huge = "{\"session_token\": \"" + std::string(1 << 20, '\x1b');
  std::string out = excerpt_for_log(huge);
  EXPECT_LE(out.size(), kLogExcerptBytes + 40);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find(kCut + std::to_string(huge.size()) + " bytes)"), std::string::npos);
  // Idempotent on its own output, so a quoted excerpt inside a logged message stays as it is.
  EXPECT_EQ(excerpt_for_log(out, out.size()), out);
}

// An outside value in a log line: one line however it is made, at most kLogValueChars characters.
TEST(LogValue, EscapesEveryLineBreakingOrReorderingCharacterAndCuts) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string value;
    std::string shown;
  } cases[] = {
      {"ChatGPT\xE2\x84\xA2 Sidebar", "ChatGPT\xE2\x84\xA2 Sidebar"},
      {"x\n[2026-12-18 10:00:00] \xE2\x9C\x85 CLEAN",
       "x\\x0a[2026-12-18 10:00:00] \xE2\x9C\x85 CLEAN"},
      {"a\rb\tc\x1b[31m\x7f", "a\\x0db\\x09c\\x1b[31m\\x7f"},
      {"\xC2\x85next\xC2\x9b", "\\u0085next\\u009b"},
      {"evil\xE2\x80\xAEtxt.exe", "evil\\u202etxt.exe"},
      {"\xE2\x81\xA7x\xE2\x81\xA8", "\\u2067x\\u2068"},
      {"bad\xff", "bad\xEF\xBF\xBD"},
      {"", ""},
      {std::string(120, 'a'), std::string(120, 'a')},
      {std::string(121, 'a'), std::string(120, 'a') + ellipsis},
      // Characters, not bytes, are counted; an escape counts as what it shows.
      {[] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\xE4\xB8\xAD";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 120; ++i) s += "\xE4\xB8\xAD";
         return s;
       }() +
           ellipsis},
      {std::string(30, '\n'),
       [] {
         std::string s;
         for (int i = 0; i < 30; ++i) s += "\\x0a";
         return s;
       }()},
      {std::string(31, '\n'),
       [] {
         std::string s;
         for (int i = 0; i < 30; ++i) s += "\\x0a";
         return s;
       }() +
           ellipsis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_value(c.value), c.shown) << c.value;
  }
  // A megabyte costs no more than a short value.
  const std::string huge = log_value(std::string(1 << 20, '\n'));
  EXPECT_EQ(huge.find('\n'), std::string::npos);
  EXPECT_LE(huge.size(), 4 * kLogValueChars + ellipsis.size());
}

}  // namespace
}  // namespace vantorix
