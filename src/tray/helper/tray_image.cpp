#include "tray/helper/tray_image.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <array>
#include <stdexcept>

#include "core/error_text.h"
#include "core/logger.h"

namespace vantorix {
namespace {

struct Palette {
  QColor outer_fill;
  QColor outline;
  QColor inner_fill;
};

const Palette GREEN{QColor(34, 197, 94), QColor(22, 163, 74), QColor(74, 222, 128)};
const Palette RED{QColor(239, 68, 68), QColor(185, 28, 28), QColor(248, 113, 113)};

constexpr std::array<QPoint, 6> OUTER_SHIELD{
    {{32, 4}, {58, 14}, {58, 36}, {32, 60}, {6, 36}, {6, 14}}};
constexpr std::array<QPoint, 6> INNER_SHIELD{
    {{32, 12}, {50, 20}, {50, 34}, {32, 52}, {14, 34}, {14, 20}}};
constexpr std::array<QPoint, 3> TICK{{{22, 32}, {30, 42}, {46, 22}}};
constexpr std::array<std::array<QPoint, 2>, 2> CROSS{
    {{{{24, 24}, {40, 40}}}, {{{40, 24}, {24, 40}}}}};

constexpr int kSize = 64;
constexpr int kMarkWidth = 4;

template <std::size_t N>
QPolygon polygon(const std::array<QPoint, N>& points) {
  QPolygon p;
  for (const QPoint& pt : points) p << pt;
  return p;
}

QImage draw(const std::string& color) {
  const bool clean = color == "green";
  const Palette& palette = clean ? GREEN : RED;

  QImage image(kSize, kSize, QImage::Format_RGBA8888);
  if (image.isNull()) throw std::runtime_error("cannot allocate a 64x64 image");
  image.fill(Qt::transparent);

  QPainter painter;
  if (!painter.begin(&image)) throw std::runtime_error("cannot paint on the image");
  painter.setRenderHint(QPainter::Antialiasing, false);

  painter.setPen(QPen(palette.outline, 1));
  painter.setBrush(palette.outer_fill);
  painter.drawPolygon(polygon(OUTER_SHIELD));

  painter.setPen(Qt::NoPen);
  painter.setBrush(palette.inner_fill);
  painter.drawPolygon(polygon(INNER_SHIELD));

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, kMarkWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  if (clean) {
    painter.drawPolyline(TICK.data(), static_cast<int>(TICK.size()));
  } else {
    for (const auto& line : CROSS) painter.drawLine(line[0], line[1]);
  }
  if (!painter.end()) throw std::runtime_error("cannot finish painting the image");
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
