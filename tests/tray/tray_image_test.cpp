#include "tray/helper/tray_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vantorix {
namespace {

enum class Role { transparent, outer_fill, outline, inner_fill, white };

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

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

Rgba pixel_at(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue(), c.alpha()};
}

void expect_probes(const QImage& image, const std::vector<Probe>& probes, const Palette& palette,
                   const std::string& label) {
  for (const Probe& p : probes) {
    EXPECT_EQ(pixel_at(image, p.x, p.y), expected(p.role, palette))
        << label << " at (" << p.x << ", " << p.y << ")";
  }
}

TEST(TrayImage, IsA64SquareRgbaImage) {
  const QImage image = create_image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 64);
  EXPECT_EQ(image.height(), 64);
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
}

TEST(TrayImage, GreenShieldWithTick) {
  for (const QImage& image : {create_image(), create_image("green")}) {
    expect_probes(image, SHIELD, GREEN, "green shield");
    expect_probes(image, TICK, GREEN, "tick");
  }
}

TEST(TrayImage, AnyOtherColourIsTheRedShieldWithCross) {
  for (const char* color : {"red", "Green", "blue", ""}) {
    const QImage image = create_image(color);
    expect_probes(image, SHIELD, RED, std::string("shield for '") + color + "'");
    expect_probes(image, CROSS, RED, std::string("cross for '") + color + "'");
  }
}

// Drawn without anti-aliasing: every pixel is one of the five colours of its palette.
TEST(TrayImage, HasNoBlendedPixels) {
  for (const auto& [color, palette] : {std::pair{"green", GREEN}, std::pair{"red", RED}}) {
    const QImage image = create_image(color);
    const std::vector<Rgba> allowed{{0, 0, 0, 0},
                                    palette.outer_fill,
                                    palette.outline,
                                    palette.inner_fill,
                                    {255, 255, 255, 255}};
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Rgba px = pixel_at(image, x, y);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), px), allowed.end())
            << color << " at (" << x << ", " << y << "): " << px;
      }
    }
  }
}

}  // namespace
}  // namespace vantorix
