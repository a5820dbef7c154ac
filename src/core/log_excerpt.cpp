#include "core/log_excerpt.h"

#include "core/utf8.h"

namespace vantorix {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

std::string u_escape(unsigned cp) {
  return {'\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
          kHex[cp & 0xF]};
}

// U+202A..U+202E (embeddings and overrides) and U+2066..U+2069 (isolates): they reorder the
// rest of a line on screen, so a value could make the agent's own words read otherwise.
bool bidi_control(std::string_view ch) {
  if (ch.size() != 3 || static_cast<unsigned char>(ch[0]) != 0xE2) return false;
  const auto b1 = static_cast<unsigned char>(ch[1]);
  const auto b2 = static_cast<unsigned char>(ch[2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

// The visible form of one character of valid UTF-8.
std::string_view visible(std::string_view ch, std::string& scratch) {
  const auto b0 = static_cast<unsigned char>(ch[0]);
  if (b0 < 0x20 || b0 == 0x7F) {
    scratch = {'\\', 'x', kHex[b0 >> 4], kHex[b0 & 0xF]};
    return scratch;
  }
  // U+0080..U+009F: C1 controls, which some terminals take as escape sequences.
  if (b0 == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) {
    scratch = u_escape(static_cast<unsigned char>(ch[1]));
    return scratch;
  }
  if (bidi_control(ch)) {
    scratch = u_escape(0x2000u | ((static_cast<unsigned char>(ch[1]) & 0x3Fu) << 6) |
                       (static_cast<unsigned char>(ch[2]) & 0x3Fu));
    return scratch;
  }
  return ch;
}

// Calls `take(shown)` with the visible form of each character of `decoded` until it says stop;
// returns whether every character was taken.
template <typename Take>
bool walk_visible(const std::string& decoded, Take take) {
  std::string scratch;
  std::size_t i = 0;
  while (i < decoded.size()) {
    const std::size_t len = sequence_length(static_cast<unsigned char>(decoded[i]));
    if (!take(visible(std::string_view(decoded).substr(i, len), scratch))) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::string excerpt_for_log(std::string_view text, std::size_t max_bytes) {
  // Every input byte gives at least one output byte, so a little more than `max_bytes` of input
  // is all that can show; a sequence broken by this prefix is never reached.
  const std::string_view head = text.substr(0, max_bytes + 4);
  std::string out;
  const bool whole = walk_visible(decode_utf8_lossy(head), [&](std::string_view shown) {
    if (out.size() + shown.size() > max_bytes) return false;
    out += shown;
    return true;
  });
  if (!whole || head.size() < text.size()) {
    out += std::string(kEllipsis) + "(cut, " + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

std::string log_value(std::string_view text) {
  // Each character shows as at least one, so 4 bytes per character shown is all that is read.
  const std::string_view head = text.substr(0, 4 * (kLogValueChars + 1));
  std::string out;
  std::size_t chars = 0;
  const bool whole = walk_visible(decode_utf8_lossy(head), [&](std::string_view shown) {
    const std::size_t n = shown.front() == '\\' ? shown.size() : 1;  // an escape is all ASCII
    if (chars + n > kLogValueChars) return false;
    out += shown;
    chars += n;
    return true;
  });
  if (!whole || head.size() < text.size()) out += kEllipsis;
  return out;
}

}  // namespace vantorix
