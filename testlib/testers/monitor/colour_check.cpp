#include "testlib/testers/monitor/colour_check.h"

namespace hvxtest::screen {

std::optional<QPoint> FirstWrongPixel(const QImage& surface, const QColor& colour) {
  if (surface.isNull()) return std::nullopt;
  const QImage rgb = surface.format() == QImage::Format_RGB32 ? surface : surface.convertToFormat(QImage::Format_RGB32);
  // RGB32 keeps 0xFF in the unused top byte; compare the three colour channels only.
  const QRgb expected = colour.rgb() & 0x00FFFFFFu;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if ((row[x] & 0x00FFFFFFu) != expected) return QPoint(x, y);
    }
  }
  return std::nullopt;
}

}  // namespace hvxtest::screen
