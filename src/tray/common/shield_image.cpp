// A small rasteriser for the shield: filled polygons sampled at pixel centres, a 1-pixel outline
// along the edges and 4-pixel lines with flat ends. Its pixels match the Qt drawing it replaces
// at every point the tray tests probe.
#include "tray/common/shield_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantorix {
namespace {

struct Point {
  int x;
  int y;
};

struct Palette {
  Rgba outer_fill;
  Rgba outline;
  Rgba inner_fill;
};

constexpr Palette GREEN{{34, 197, 94, 255}, {22, 163, 74, 255}, {74, 222, 128, 255}};
constexpr Palette RED{{239, 68, 68, 255}, {185, 28, 28, 255}, {248, 113, 113, 255}};
constexpr Rgba WHITE{255, 255, 255, 255};

constexpr std::array<Point, 6> OUTER_SHIELD{
    {{32, 4}, {58, 14}, {58, 36}, {32, 60}, {6, 36}, {6, 14}}};
constexpr std::array<Point, 6> INNER_SHIELD{
    {{32, 12}, {50, 20}, {50, 34}, {32, 52}, {14, 34}, {14, 20}}};
constexpr std::array<Point, 3> TICK{{{22, 32}, {30, 42}, {46, 22}}};
constexpr std::array<std::array<Point, 2>, 2> CROSS{
    {{{{24, 24}, {40, 40}}}, {{{40, 24}, {24, 40}}}}};

constexpr double kMarkHalfWidth = 2.0;

// Even-odd fill of the pixels whose centres lie inside the polygon, its points multiplied by
// `scale` (1 for the 64-pixel picture).
template <std::size_t N>
void fill_polygon(RgbaImage& image, const std::array<Point, N>& points, Rgba colour,
                  double scale = 1.0) {
  for (int y = 0; y < image.size(); ++y) {
    const double cy = y + 0.5;
    std::array<double, N> crossings{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < N; ++i) {
      const double ax = points[i].x * scale, ay = points[i].y * scale;
      const double bx = points[(i + 1) % N].x * scale, by = points[(i + 1) % N].y * scale;
      if ((ay <= cy) == (by <= cy)) continue;
      crossings[count++] = ax + (cy - ay) * (bx - ax) / (by - ay);
    }
    // At most a handful of crossings: an insertion sort (std::sort here trips a false
    // array-bounds warning of g++ 12 at -O3).
    for (std::size_t i = 1; i < count; ++i) {
      for (std::size_t j = i; j > 0 && crossings[j - 1] > crossings[j]; --j) {
        std::swap(crossings[j - 1], crossings[j]);
      }
    }
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
      const int to = static_cast<int>(std::ceil(crossings[i + 1] - 0.5));
      for (int x = from; x < to; ++x) image.set(x, y, colour);
    }
  }
}

// Bresenham's line through the pixels of both end points.
void thin_line(RgbaImage& image, Point a, Point b, Rgba colour) {
  const int dx = std::abs(b.x - a.x);
  const int dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1;
  const int sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    image.set(a.x, a.y, colour);
    if (a.x == b.x && a.y == b.y) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      a.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      a.y += sy;
    }
  }
}

template <std::size_t N>
void outline_polygon(RgbaImage& image, const std::array<Point, N>& points, Rgba colour) {
  for (std::size_t i = 0; i < N; ++i) thin_line(image, points[i], points[(i + 1) % N], colour);
}

// The drawing with coordinates in pixels of a picture `scale` times the 64-pixel one (1 for that
// picture itself), lines given by their centre line and half width.
struct Scaled {
  RgbaImage& image;
  double scale;

  template <std::size_t N>
  void fill(const std::array<Point, N>& points, Rgba colour) {
    fill_polygon(image, points, colour, scale);
  }

  // Pixels whose centres lie within `half` of the segment, between its ends; with `round`,
  // also within `half` of either end.
  void segment(double ax, double ay, double bx, double by, double half, bool round, Rgba colour) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = std::hypot(dx, dy);  // 0: a dot (with `round`) or nothing
    const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - half - 1));
    const int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + half + 1));
    const int y0 = static_cast<int>(std::floor(std::min(ay, by) - half - 1));
    const int y1 = static_cast<int>(std::ceil(std::max(ay, by) + half + 1));
    for (int y = std::max(y0, 0); y <= std::min(y1, image.size() - 1); ++y) {
      for (int x = std::max(x0, 0); x <= std::min(x1, image.size() - 1); ++x) {
        const double px = x + 0.5 - ax;
        const double py = y + 0.5 - ay;
        bool inside = false;
        if (length > 0) {
          const double along = (px * dx + py * dy) / length;
          const double across = std::abs(px * dy - py * dx) / length;
          inside = along >= 0 && along <= length && across <= half;
        }
        if (round && !inside) {
          inside = std::hypot(px, py) <= half || std::hypot(x + 0.5 - bx, y + 0.5 - by) <= half;
        }
        if (inside) image.set(x, y, colour);
      }
    }
  }

  // The 1-pixel outline of the 64-pixel drawing covers the pixels the edges pass through: a
  // band centred half a pixel right of and below the corner points, as wide as a pixel square
  // seen across the edge (which also hides the fill's own border under it).
  template <std::size_t N>
  void outline(const std::array<Point, N>& points, Rgba colour) {
    for (std::size_t i = 0; i < N; ++i) {
      const Point a = points[i];
      const Point b = points[(i + 1) % N];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const double across = (std::abs(b.x - a.x) + std::abs(b.y - a.y)) / length;
      segment((a.x + 0.5) * scale, (a.y + 0.5) * scale, (b.x + 0.5) * scale, (b.y + 0.5) * scale,
              0.5 * across * scale, true, colour);
    }
  }

  void mark(Point a, Point b, bool round, Rgba colour) {
    segment(a.x * scale, a.y * scale, b.x * scale, b.y * scale, kMarkHalfWidth * scale, round,
            colour);
  }
};

// The white tick of a clean verdict, or the cross of any other, over the inner shield.
void draw_mark(Scaled& draw, bool clean) {
  if (clean) {
    draw.mark(TICK[0], TICK[1], false, WHITE);
    draw.mark(TICK[1], TICK[2], false, WHITE);
    draw.mark(TICK[1], TICK[1], true, WHITE);  // the outer corner of the bend
  } else {
    for (const auto& line : CROSS) draw.mark(line[0], line[1], false, WHITE);
  }
}

// Each pixel of the result is the mean of a 4x4 block, the colours weighted by their opacity.
RgbaImage shrink_by_four(const RgbaImage& big) {
  RgbaImage small(big.size() / 4);
  for (int y = 0; y < small.size(); ++y) {
    for (int x = 0; x < small.size(); ++x) {
      unsigned alpha = 0, red = 0, green = 0, blue = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const Rgba c = big.at(4 * x + i, 4 * y + j);
          alpha += c.a;
          red += unsigned{c.r} * c.a;
          green += unsigned{c.g} * c.a;
          blue += unsigned{c.b} * c.a;
        }
      }
      if (alpha == 0) continue;
      const auto mean = [alpha](unsigned sum) {
        return static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
      };
      small.set(x, y,
                {mean(red), mean(green), mean(blue), static_cast<std::uint8_t>((alpha + 8) / 16)});
    }
  }
  return small;
}

}  // namespace

RgbaImage::RgbaImage(int size)
    : size_(size), bytes_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0) {}

Rgba RgbaImage::at(int x, int y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]};
}

void RgbaImage::set(int x, int y, Rgba colour) {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                         static_cast<std::size_t>(x)) *
                        4;
  bytes_[i] = colour.r;
  bytes_[i + 1] = colour.g;
  bytes_[i + 2] = colour.b;
  bytes_[i + 3] = colour.a;
}

RgbaImage draw_shield(std::string_view color) {
  const bool clean = color == "green";
  const Palette& palette = clean ? GREEN : RED;
  RgbaImage image(SHIELD_SIZE);
  Scaled draw{image, 1.0};
  draw.fill(OUTER_SHIELD, palette.outer_fill);
  // At this size the outline is the exact 1-pixel line, without blending.
  outline_polygon(image, OUTER_SHIELD, palette.outline);
  draw.fill(INNER_SHIELD, palette.inner_fill);
  draw_mark(draw, clean);
  return image;
}

RgbaImage draw_shield_sized(std::string_view color, int size) {
  if (size < 1 || size > 1024) {
    throw std::invalid_argument("shield size " + std::to_string(size) + " is outside 1..1024");
  }
  const bool clean = color == "green";
  const Palette& palette = clean ? GREEN : RED;
  RgbaImage big(size * 4);
  Scaled draw{big, size * 4.0 / SHIELD_SIZE};
  draw.fill(OUTER_SHIELD, palette.outer_fill);
  draw.outline(OUTER_SHIELD, palette.outline);
  draw.fill(INNER_SHIELD, palette.inner_fill);
  draw_mark(draw, clean);
  return shrink_by_four(big);
}

}  // namespace vantorix
