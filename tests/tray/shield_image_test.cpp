#include "tray/common/shield_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantorix {

// Found by argument lookup when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

namespace {

enum class Role { transparent, outer_fill, outline, inner_fill, white };

struct Palette {
  Rgba outer_fill, outline, inner_fill;
};
const Palette GREEN{{34, 197, 94, 255}, {22, 163, 74, 255}, {74, 222, 128, 255}};
const Palette RED{{239, 68, 68, 255}, {185, 28, 28, 255}, {248, 113, 113, 255}};

Rgba expected(Role role, const Palette& p) {
  switch (role) {
    case Role::transparent:
      return {0, 0, 0, 0};
    case Role::outer_fill:
      return p.outer_fill;
    case Role::outline:
      return p.outline;
    case Role::inner_fill:
      return p.inner_fill;
    case Role::white:
      return {255, 255, 255, 255};
  }
  return {};
}

struct Probe {
  int x, y;
  Role role;
};

// Points that tell the shapes apart; the same for both colours except the white mark.
const std::vector<Probe> SHIELD{
    {0, 0, Role::transparent},   {63, 0, Role::transparent},  {0, 63, Role::transparent},
    {63, 63, Role::transparent}, {32, 2, Role::transparent},  {32, 62, Role::transparent},
    {3, 25, Role::transparent},  {61, 25, Role::transparent}, {6, 25, Role::outline},
    {58, 25, Role::outline},     {32, 4, Role::outline},      {32, 60, Role::outline},
    {10, 25, Role::outer_fill},  {54, 25, Role::outer_fill},  {32, 8, Role::outer_fill},
    {32, 56, Role::outer_fill},  {32, 16, Role::inner_fill},  {16, 28, Role::inner_fill},
    {48, 28, Role::inner_fill},  {32, 48, Role::inner_fill},
};
// The tick runs (22,32)-(30,42)-(46,22); the cross joins (24,24)-(40,40) and (40,24)-(24,40).
const std::vector<Probe> TICK{
    {26, 37, Role::white},      {30, 40, Role::white},      {38, 32, Role::white},
    {44, 25, Role::white},      {28, 28, Role::inner_fill}, {36, 28, Role::inner_fill},
    {40, 40, Role::inner_fill},
};
const std::vector<Probe> CROSS{
    {32, 32, Role::white},      {28, 28, Role::white},      {36, 28, Role::white},
    {28, 36, Role::white},      {36, 36, Role::white},      {38, 32, Role::inner_fill},
    {44, 25, Role::inner_fill}, {30, 40, Role::inner_fill},
};

void expect_probes(const RgbaImage& image, const std::vector<Probe>& probes, const Palette& palette,
                   const std::string& label) {
  for (const Probe& p : probes) {
    EXPECT_EQ(image.at(p.x, p.y), expected(p.role, palette))
        << label << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST(ShieldImage, IsA64SquareRgbaBuffer) {
  const RgbaImage image = draw_shield();
  EXPECT_EQ(image.size(), 64);
  EXPECT_EQ(image.bytes().size(), 64u * 64u * 4u);
}

TEST(ShieldImage, GreenShieldWithTick) {
  for (const RgbaImage& image : {draw_shield(), draw_shield("green")}) {
    expect_probes(image, SHIELD, GREEN, "green shield");
    expect_probes(image, TICK, GREEN, "tick");
  }
}

TEST(ShieldImage, AnyOtherColourIsTheRedShieldWithCross) {
  for (const char* color : {"red", "Green", "blue", ""}) {
    const RgbaImage image = draw_shield(color);
    expect_probes(image, SHIELD, RED, std::string("shield for '") + color + "'");
    expect_probes(image, CROSS, RED, std::string("cross for '") + color + "'");
  }
}

// Drawn without anti-aliasing: every pixel is one of the five colours of its palette.
TEST(ShieldImage, HasNoBlendedPixels) {
  for (const auto& [color, palette] : {std::pair{"green", GREEN}, std::pair{"red", RED}}) {
    const RgbaImage image = draw_shield(color);
    const std::vector<Rgba> allowed{{0, 0, 0, 0},
                                    palette.outer_fill,
                                    palette.outline,
                                    palette.inner_fill,
                                    {255, 255, 255, 255}};
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Rgba px = image.at(x, y);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), px), allowed.end())
            << color << " at (" << x << ", " << y << "): " << px;
      }
    }
  }
}

// The shield at other sizes is the 64-pixel one scaled: wherever a pixel's footprint, with two
// pixels of margin (the 64-pixel edges are staircases, the scaled ones straight), lies in one
// colour of the 64-pixel drawing, it has exactly that colour; only pixels across an edge are
// blended. Most of every picture is checked this way.
TEST(ShieldImage, OtherSizesAreTheSameShieldScaled) {
  for (const char* color : {"green", "red"}) {
    const RgbaImage reference = draw_shield(color);
    for (int size : {16, 20, 24, 32, 48, 64, 256}) {
      const RgbaImage image = draw_shield_sized(color, size);
      ASSERT_EQ(image.size(), size);
      ASSERT_EQ(image.bytes().size(), static_cast<std::size_t>(size) * size * 4);
      const double step = 64.0 / size;
      int checked = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const int x0 = static_cast<int>(x * step) - 2, x1 = static_cast<int>((x + 1) * step) + 1;
          const int y0 = static_cast<int>(y * step) - 2, y1 = static_cast<int>((y + 1) * step) + 1;
          const Rgba first = reference.at(std::clamp(x0, 0, 63), std::clamp(y0, 0, 63));
          bool uniform = true;
          for (int j = y0; j <= y1 && uniform; ++j) {
            for (int i = x0; i <= x1 && uniform; ++i) {
              uniform = reference.at(std::clamp(i, 0, 63), std::clamp(j, 0, 63)) == first;
            }
          }
          if (!uniform) continue;
          ++checked;
          EXPECT_EQ(image.at(x, y), first)
              << color << " at " << size << " px, (" << x << ", " << y << ")";
        }
      }
      EXPECT_GT(checked, size * size / 4) << color << " at " << size << " px";
    }
  }
}

TEST(ShieldImage, RefusesSizesOutsideTheRange) {
  for (int size : {0, -16, 1025}) {
    EXPECT_THROW(draw_shield_sized("green", size), std::invalid_argument) << size;
  }
  EXPECT_EQ(draw_shield_sized("green", 1).size(), 1);
}

}  // namespace
}  // namespace vantorix
