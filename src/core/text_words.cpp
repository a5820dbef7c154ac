#include "core/text_words.h"

#include <array>
#include <cstdint>

#include "core/utf8.h"

namespace vantorix {
namespace {

// What a code point is to a word: a separator, a digit, a combining mark (it stays in the word
// it follows) or a letter of one script, named by the first code point of its range.
constexpr char32_t kSeparator = 0;
constexpr char32_t kDigit = 1;
constexpr char32_t kMark = 2;
constexpr char32_t kLatin = 'a';

struct Range {
  char32_t lo, hi, kind;
};

// Letters by script, in code point order; whatever no row names separates words. Scripts are
// named by whole blocks where the block is almost all letters.
constexpr std::array<Range, 31> kRanges{{
    {0x00AA, 0x00AA, kLatin},   {0x00B5, 0x00B5, kLatin}, {0x00BA, 0x00BA, kLatin},
    {0x00C0, 0x00D6, kLatin},   {0x00D8, 0x00F6, kLatin}, {0x00F8, 0x02AF, kLatin},
    {0x0300, 0x036F, kMark},    {0x0370, 0x03FF, 0x0370}, {0x0400, 0x052F, 0x0400},
    {0x0530, 0x058F, 0x0530},   {0x05D0, 0x05F2, 0x05D0}, {0x0620, 0x06FF, 0x0620},
    {0x0900, 0x0DFF, 0x0900},   {0x0E00, 0x0EFF, 0x0E00}, {0x10A0, 0x10FF, 0x10A0},
    {0x1100, 0x11FF, 0xAC00},   {0x1E00, 0x1EFF, kLatin}, {0x1F00, 0x1FFF, 0x0370},
    {0x3005, 0x3007, 0x4E00},   {0x3040, 0x30FA, 0x3040}, {0x30FC, 0x30FF, 0x3040},
    {0x3130, 0x318F, 0xAC00},   {0x31F0, 0x31FF, 0x3040}, {0x3400, 0x4DBF, 0x4E00},
    {0x4E00, 0x9FFF, 0x4E00},   {0xAC00, 0xD7AF, 0xAC00}, {0xF900, 0xFAFF, 0x4E00},
    {0xFF21, 0xFF3A, kLatin},   {0xFF41, 0xFF5A, kLatin}, {0xFF66, 0xFF9D, 0x3040},
    {0x20000, 0x3134F, 0x4E00},
}};

char32_t kind_of(char32_t cp) {
  if (cp < 0x80) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) return kLatin;
    if (cp >= '0' && cp <= '9') return kDigit;
    return kSeparator;
  }
  if (cp >= 0xFF10 && cp <= 0xFF19) return kDigit;  // full-width digits
  for (const Range& r : kRanges) {
    if (cp < r.lo) break;
    if (cp <= r.hi) return r.kind;
  }
  return kSeparator;
}

// Decodes the code point of valid UTF-8 at `i` and moves `i` past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

}  // namespace

std::vector<std::string> text_words(std::string_view text) {
  const std::string valid = decode_utf8_lossy(text);
  std::vector<std::string> words;
  std::string word;
  char32_t word_kind = kSeparator;
  auto finish = [&] {
    if (!word.empty()) words.push_back(to_lower(word));
    word.clear();
    word_kind = kSeparator;
  };
  std::size_t i = 0;
  while (i < valid.size()) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(valid, i);
    char32_t kind = kind_of(cp);
    if (kind == kMark) {
      if (word.empty()) continue;
      kind = word_kind;
    }
    if (kind != word_kind) finish();
    if (kind == kSeparator) continue;
    word.append(valid, start, i - start);
    word_kind = kind;
  }
  finish();
  return words;
}

}  // namespace vantorix
