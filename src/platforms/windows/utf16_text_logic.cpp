#include <cstdint>
#include <string>

#include "core/utf8.h"
#include "platforms/windows/utf16_text.h"

namespace vantorix {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void decode_utf16le(std::string_view raw, const std::function<void(std::string_view)>& piece) {
  const std::size_t units = raw.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(raw[2 * i]) |
           (static_cast<char32_t>(static_cast<unsigned char>(raw[2 * i + 1])) << 8);
  };
  std::string out;
  out.reserve(kPieceBytes + 4);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = unit(i);
    if (u == 0) break;
    if (is_high_surrogate(u) && i + 1 < units && is_low_surrogate(unit(i + 1))) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      u = 0xFFFD;
    }
    append_utf8(out, u);
    if (out.size() >= kPieceBytes) {
      piece(out);
      out.clear();
    }
  }
  if (!out.empty()) piece(out);
}

}  // namespace vantorix
