// CF_UNICODETEXT as the Windows clipboard check turns it into UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforms/windows/utf16_text.h"

namespace vantorix {
namespace {

// UTF-16 code units as little-endian bytes.
std::string units(std::initializer_list<unsigned> list) {
  std::string out;
  for (unsigned u : list) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::string decoded(std::string_view raw) {
  std::string out;
  decode_utf16le(raw, [&](std::string_view piece) { out += piece; });
  return out;
}

TEST(Utf16Text, DecodesAsTheSystemConversionDoes) {
  struct Case {
    const char* what;
    std::string raw;
    std::string utf8;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"ASCII up to the NUL", units({'a', 'b', 0, 'c'}), "ab"},
      {"no NUL: all of it", units({'a', 'b'}), "ab"},
      {"empty", "", ""},
      {"two- and three-byte forms", units({0xE9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC"},
      {"a surrogate pair", units({0xD83D, 0xDE00, 0}), "\xF0\x9F\x98\x80"},
      {"a high surrogate before a letter", units({0xD83D, 'x'}), fffd + "x"},
      {"a high surrogate last", units({'x', 0xD83D}), "x" + fffd},
      {"a high surrogate before the NUL", units({0xD83D, 0, 'y'}), fffd},
      {"a low surrogate alone", units({0xDE00, 'x'}), fffd + "x"},
      {"two high surrogates, then a low one", units({0xD83D, 0xD83D, 0xDE00}),
       fffd + "\xF0\x9F\x98\x80"},
      {"an odd last byte", units({'a'}) + "b", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.raw), c.utf8) << c.what;
}

// Megabytes of pairs with one BMP character in front, so that a cut every even number of
// units would split a pair: every piece ends between code points and together they are the
// whole text.
TEST(Utf16Text, LargeTextsArriveInWholeCodePoints) {
  std::string raw = units({'a'});
  std::string expected = "a";
  for (int i = 0; i < 300000; ++i) {
    raw += units({0xD83D, 0xDE00});
    expected += "\xF0\x9F\x98\x80";
  }
  std::vector<std::string> pieces;
  decode_utf16le(raw, [&](std::string_view piece) { pieces.emplace_back(piece); });
  ASSERT_GT(pieces.size(), 1u);
  std::string whole;
  for (const std::string& piece : pieces) {
    ASSERT_FALSE(piece.empty());
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "starts mid-character";
    whole += piece;
  }
  EXPECT_EQ(whole, expected);
}

}  // namespace
}  // namespace vantorix
