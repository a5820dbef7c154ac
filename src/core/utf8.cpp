#include "core/utf8.h"

#include <algorithm>

#include "core/lower_code_point.h"

namespace vantorix {
namespace {

// What a lead byte announces: the sequence length and the allowed range of the second byte
// (narrowed to exclude overlong forms, surrogates and code points above U+10FFFF).
struct Lead {
  std::size_t len;  // 0 for a byte that cannot start a sequence
  unsigned char lo, hi;
};

Lead lead_of(unsigned char c) {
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

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  Lead lead = lead_of(b(i));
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
  Lead lead = lead_of(b(i));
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

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Fast path for runs of ASCII.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      std::size_t j = i;
      while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
      out.append(bytes.substr(i, j - i));
      i = j;
      continue;
    }
    std::size_t len = valid_sequence_length(bytes, i);
    if (len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += invalid_run_length(bytes, i);
    }
  }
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
  out += decode_utf8_lossy(input.substr(0, end));
  pending_.assign(input.substr(end));
}

void Utf8StreamDecoder::finish(std::string& out) {
  out = decode_utf8_lossy(pending_);
  pending_.clear();
}

std::size_t code_point_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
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
