#include "tray/helper/tray_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <string>

#include "tray/common/shield_image.h"

namespace vantorix {
namespace {

TEST(TrayImage, IsA64SquareRgbaImage) {
  const QImage image = create_image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 64);
  EXPECT_EQ(image.height(), 64);
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
}

// The Qt tray shows exactly the shared drawing that the other systems' trays show.
TEST(TrayImage, ShowsTheSharedShieldPixelForPixel) {
  for (const char* color : {"green", "red", "blue"}) {
    const QImage image = create_image(color);
    const RgbaImage shared = draw_shield(color);
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const QColor c = image.pixelColor(x, y);
        const Rgba want = shared.at(x, y);
        if (c.red() != want.r || c.green() != want.g || c.blue() != want.b || c.alpha() != want.a) {
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0) << color;
  }
}

}  // namespace
}  // namespace vantorix
