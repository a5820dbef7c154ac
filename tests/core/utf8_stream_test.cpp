#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace vantorix {
namespace {

// The pieces decoded one after another, as a reader gets them from a pipe.
std::string decode_in_pieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  Utf8StreamDecoder decoder;
  std::string out;
  std::string piece;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.feed(std::string_view(bytes).substr(from, cut - from), piece);
    out += piece;
    from = cut;
  }
  decoder.feed(std::string_view(bytes).substr(from), piece);
  out += piece;
  decoder.finish(piece);
  return out + piece;
}

// Every cut of short texts made of valid, truncated, overlong and surrogate sequences.
TEST(Utf8StreamDecoder, EveryCutGivesTheWholeDecoding) {
  const std::vector<std::string> texts = {
      "ab\xC3\xA9z",
      "\xE2\x82\xAC\xE2\x82",
      "\xF0\x9F\x98\x80!",
      "\xF0\x9F\x98",
      "\xC0\xAF\xFFx",
      "\xED\xA0\x80\xED\x9F\xBF",
      "\x80\x80\xC3",
      "\xF4\x90\x80\x80",
      "\xE0\x80\xAF\xE0\xA0\x80",
      "\xF1\x80\x80\xC3\xA9",
      "",
  };
  for (const std::string& text : texts) {
    const std::string whole = decode_utf8_lossy(text);
    EXPECT_EQ(decode_in_pieces(text, {}), whole);
    for (std::size_t a = 0; a <= text.size(); ++a) {
      EXPECT_EQ(decode_in_pieces(text, {a}), whole) << "cut at " << a;
      for (std::size_t b = a; b <= text.size(); ++b) {
        EXPECT_EQ(decode_in_pieces(text, {a, b}), whole) << "cuts at " << a << ", " << b;
      }
    }
  }
}

TEST(Utf8StreamDecoder, RandomBytesInRandomPieces) {
  std::uint32_t x = 7;
  auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const std::size_t size = next() % 300;
    // Mostly bytes of multi-byte sequences, so pieces end inside them often.
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(0x7E + next() % 0x82);
    std::vector<std::size_t> cuts;
    for (std::size_t at = next() % 5; at < size; at += 1 + next() % 6) cuts.push_back(at);
    EXPECT_EQ(decode_in_pieces(bytes, cuts), decode_utf8_lossy(bytes)) << "round " << round;
  }
}

}  // namespace
}  // namespace vantorix
