#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/lower_code_point.h"

namespace vantorix {
namespace {

// What a lead byte announces: the sequence length and the allowed range of the second byte
// (narrowed to exclude overlong forms, surrogates and code points above U+10FFFF).
struct Lead {
  std::size_t len;  // 0 for a byte that cannot start a sequence
  unsigned char lo, hi;
};

constexpr Lead lead_rule(unsigned char c) {
  if (c < 0x80) return {1, 0x80, 0xBF};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// Clipboard texts of tens of megabytes pass through here byte by byte: a table, not branches.
constexpr std::array<Lead, 256> kLeads = [] {
  std::array<Lead, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = lead_rule(static_cast<unsigned char>(c));
  return table;
}();

const Lead& lead_of(unsigned char c) { return kLeads[c]; }

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const Lead& lead = lead_of(b(i));
  if (lead.len <= 1) return lead.len;
  if (i + lead.len > s.size() || b(i + 1) < lead.lo || b(i + 1) > lead.hi) return 0;
  for (std::size_t k = 2; k < lead.len; ++k) {
    if (!continuation(b(i + k))) return 0;
  }
  return lead.len;
}

// How many bytes of an invalid sequence one U+FFFD replaces: its longest valid prefix, at least
// one byte (the usual "maximal subpart" rule).
std::size_t invalid_run_length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const Lead& lead = lead_of(b(i));
  if (lead.len <= 1) return 1;
  std::size_t k = 1;
  if (i + k < s.size() && b(i + k) >= lead.lo && b(i + k) <= lead.hi) {
    ++k;
    while (k < lead.len && i + k < s.size() && continuation(b(i + k))) ++k;
  }
  return k;
}

char32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  switch (len) {
    case 1:
      return b(i);
    case 2:
      return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
    case 3:
      return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    default:
      return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
             (b(i + 3) & 0x3F);
  }
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Appends the lossy decoding of `bytes` to `out`, writing in place, a block at a time so that
// the room set aside (at most one U+FFFD, 3 bytes, per input byte) stays small.
void decode_lossy_onto(std::string& out, std::string_view bytes) {
  constexpr std::size_t kBlock = 65536;
  const char* s = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // A sequence that starts before the block's end may finish after it.
    const std::size_t block_end = std::min(n, i + kBlock);
    const std::size_t start = out.size();
    out.resize(start + (block_end - i) * 3);
    char* p = out.data() + start;
    while (i < block_end) {
      if (static_cast<unsigned char>(s[i]) < 0x80) {
        // Runs of ASCII, eight bytes at a time while no byte has its high bit set.
        std::size_t j = i;
        for (std::uint64_t word; j + 8 <= block_end; j += 8) {
          std::memcpy(&word, s + j, 8);
          if (word & kHighBits) break;
        }
        while (j < block_end && static_cast<unsigned char>(s[j]) < 0x80) ++j;
        std::memcpy(p, s + i, j - i);
        p += j - i;
        i = j;
        continue;
      }
      const std::size_t len = valid_sequence_length(bytes, i);
      if (len > 0) {
        // At most 4 bytes: a loop, not a library call per sequence.
        for (std::size_t k = 0; k < len; ++k) *p++ = s[i + k];
        i += len;
      } else {
        std::memcpy(p, "\xEF\xBF\xBD", 3);
        p += 3;
        i += invalid_run_length(bytes, i);
      }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
  }
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  decode_lossy_onto(out, bytes);
  return out;
}

void Utf8StreamDecoder::feed(std::string_view bytes, std::string& out) {
  out.clear();
  std::string_view input = bytes;
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4)));
    // Decode across the seam first; what follows it is decoded in place.
    std::size_t i = 0;
    while (i < pending_.size()) {
      const std::size_t len = valid_sequence_length(joined, i);
      const std::size_t step = len > 0 ? len : invalid_run_length(joined, i);
      if (len == 0 && i + step == joined.size()) {
        // Unfinished at the end of everything received (joined holds all of a short piece, as a
        // sequence is at most 4 bytes): keep waiting.
        pending_ = joined.substr(i);
        return;
      }
      if (len > 0) {
        out.append(joined, i, len);
      } else {
        out += "\xEF\xBF\xBD";
      }
      i += step;
    }
    input = bytes.substr(i - pending_.size());
    pending_.clear();
  }
  // The step that starts in the last 3 bytes may need bytes of the next piece.
  std::size_t end = input.size();
  for (std::size_t i = input.size() >= 3 ? input.size() - 3 : 0; i < input.size(); ++i) {
    if (static_cast<unsigned char>(input[i]) < 0x80) continue;
    if ((static_cast<unsigned char>(input[i]) & 0xC0) == 0x80) continue;  // not a lead byte
    if (valid_sequence_length(input, i) == 0 && i + invalid_run_length(input, i) == input.size()) {
      end = i;
      break;
    }
  }
  decode_lossy_onto(out, input.substr(0, end));
  pending_.assign(input.substr(end));
}

void Utf8StreamDecoder::finish(std::string& out) {
  out.clear();
  decode_lossy_onto(out, pending_);
  pending_.clear();
}

std::size_t code_point_count(std::string_view text) {
  // The bytes that are not continuation bytes (10xxxxxx), eight at a time: clipboard texts of
  // many megabytes are counted here.
  std::size_t continuations = 0;
  std::size_t i = 0;
  for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    // Bit 7 set and bit 6 clear; the shift moves each byte's bit 6 onto its own bit 7. The
    // multiplication sums the bytes (each 0 or 1) into the top byte.
    const std::uint64_t ones = (word & ~(word << 1) & kHighBits) >> 7;
    continuations += static_cast<std::size_t>((ones * 0x0101010101010101ULL) >> 56);
  }
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++continuations;
  }
  return text.size() - continuations;
}

std::string first_code_points(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

std::string shorten(std::string_view text, std::size_t n) {
  return first_code_points(text, n) + "...";
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = valid_sequence_length(text, i);
    if (len == 0) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    append_utf8(out, lower_code_point(decode_at(text, i, len)));
    i += len;
  }
  return out;
}

}  // namespace vantorix
