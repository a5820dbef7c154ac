#include "rules/moz_lz4.h"

#include <lz4.h>

#include <climits>

namespace vantorix {

MozLz4Text read_moz_lz4(std::string_view bytes, std::size_t max_size) {
  MozLz4Text out;
  constexpr std::string_view kMagic{"mozLz40\0", 8};
  if (bytes.size() < kMagic.size() + 4 || bytes.substr(0, kMagic.size()) != kMagic) {
    out.error = "not a mozLz4 file";
    return out;
  }
  std::size_t size = 0;
  for (int i = 3; i >= 0; --i) {
    size = (size << 8) | static_cast<unsigned char>(bytes[kMagic.size() + i]);
  }
  const std::string_view block = bytes.substr(kMagic.size() + 4);
  if (size > max_size || size > INT_MAX) {
    out.error = "unpacked size " + std::to_string(size) + " bytes over the limit";
    return out;
  }
  if (block.size() > INT_MAX) {
    out.error = "file too large";
    return out;
  }
  out.text.resize(size);
  const int got = LZ4_decompress_safe(block.data(), out.text.data(), static_cast<int>(block.size()),
                                      static_cast<int>(size));
  if (got < 0 || static_cast<std::size_t>(got) != size) {
    out.text.clear();
    out.text.shrink_to_fit();
    out.error = "damaged LZ4 block";
  }
  return out;
}

}  // namespace vantorix
