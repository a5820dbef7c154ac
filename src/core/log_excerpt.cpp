#include "core/log_excerpt.h"

#include "core/utf8.h"

namespace vantorix {
namespace {

constexpr char kHex[] = "0123456789abcdef";

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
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
    const auto cp = static_cast<unsigned char>(ch[1]);
    scratch = {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
    return scratch;
  }
  return ch;
}

}  // namespace

std::string excerpt_for_log(std::string_view text, std::size_t max_bytes) {
  // Every input byte gives at least one output byte, so a little more than `max_bytes` of input
  // is all that can show; a sequence broken by this prefix is never reached.
  const std::string_view head = text.substr(0, max_bytes + 4);
  const std::string decoded = decode_utf8_lossy(head);
  std::string out;
  std::string scratch;
  std::size_t i = 0;
  while (i < decoded.size()) {
    const std::size_t len = sequence_length(static_cast<unsigned char>(decoded[i]));
    const std::string_view shown = visible(std::string_view(decoded).substr(i, len), scratch);
    if (out.size() + shown.size() > max_bytes) break;
    out += shown;
    i += len;
  }
  if (i < decoded.size() || head.size() < text.size()) {
    out += "\xE2\x80\xA6(cut, " + std::to_string(text.size()) + " bytes)";
  }
  return out;
}

}  // namespace vantorix
