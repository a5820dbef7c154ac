#include "tray/helper/tray_image.h"

#include <stdexcept>

#include "core/error_text.h"
#include "core/logger.h"
#include "tray/common/shield_image.h"

namespace vantorix {
namespace {

QImage draw(const std::string& color) {
  const RgbaImage shield = draw_shield(color);
  const QImage view(shield.bytes().data(), shield.size(), shield.size(), shield.size() * 4,
                    QImage::Format_RGBA8888);
  // The view borrows the buffer: the copy owns its pixels.
  QImage image = view.copy();
  if (image.isNull()) throw std::runtime_error("cannot allocate a 64x64 image");
  return image;
}

}  // namespace

QImage create_image(const std::string& color) {
  try {
    return draw(color);
  } catch (...) {
    log("  ⚠️ Tray icon image creation failed: " + error_text(std::current_exception()));
    return QImage();
  }
}

}  // namespace vantorix
