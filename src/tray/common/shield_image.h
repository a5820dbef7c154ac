#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantorix {

// One opaque or transparent pixel, 8 bits per channel.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  bool operator==(const Rgba&) const = default;
};

// A square RGBA picture in memory: rows top to bottom, 4 bytes per pixel in R, G, B, A order.
class RgbaImage {
 public:
  explicit RgbaImage(int size);
  int size() const { return size_; }
  Rgba at(int x, int y) const;
  void set(int x, int y, Rgba colour);  // ignores points outside the picture
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  int size_;
  std::vector<std::uint8_t> bytes_;
};

inline constexpr int SHIELD_SIZE = 64;

// The tray's shield, 64x64 and without anti-aliasing: green with a white tick for "green", red
// with a white cross for any other value. Needs no toolkit, so every system's tray draws the
// same pixels. Throws only when memory runs out.
RgbaImage draw_shield(std::string_view color = "green");

// The same shield drawn for another pixel size (an icon file's 16 to 256, a tray at a monitor's
// scale): the shapes are scaled, sampled four by four per pixel and averaged, so small sizes
// keep their edges smooth and large ones stay sharp. Throws std::invalid_argument for a size
// outside 1..1024.
RgbaImage draw_shield_sized(std::string_view color, int size);

}  // namespace vantorix
