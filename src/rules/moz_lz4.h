#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantorix {

// The text of a Firefox mozLz4 file, or why there is none.
struct MozLz4Text {
  std::string text;
  std::optional<std::string> error;
};

// Unpacks a mozLz4 file: the magic "mozLz40\0", the unpacked size (32-bit little-endian) and one
// LZ4 block. A size above `max_size` is refused before any memory is taken for it.
MozLz4Text read_moz_lz4(std::string_view bytes, std::size_t max_size);

}  // namespace vantorix
