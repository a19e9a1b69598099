/*
 * Paints a fixed evening lake scene in two passes. The first painter draws the sky, the sun, two
 * hill ranges and pines above kShore. The second lays a flipped, blue-tinted copy of that top half
 * below the shore and adds ripples, so drawWater needs drawSky and drawLand to have run first.
 * Nothing is random, so every call gives the same picture.
 */
#include "data/media/lake_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace hvx::media {
namespace {

constexpr int kShore = 300;  // where the water begins

QPainterPath hills(double base, double height, double phase) {
  QPainterPath path(QPointF(0, base));
  for (int x = 0; x <= kLakeWidth; x += 20) {
    const double t = x / static_cast<double>(kLakeWidth);
    // Since sin·cos stays in [-1, 1], the factor stays in [0.1, 1]: with base 300 and height 120
    // the ridge lies between y 180 and 288.
    const double y = base - height * (0.55 + 0.45 * std::sin(6.2 * t + phase) * std::cos(2.3 * t - phase));
    path.lineTo(x, y);
  }
  path.lineTo(kLakeWidth, base);
  path.closeSubpath();
  return path;
}

void drawSky(QPainter& p) {
  QLinearGradient sky(0, 0, 0, kShore);
  sky.setColorAt(0, QColor(40, 70, 140));
  sky.setColorAt(0.6, QColor(230, 150, 110));
  sky.setColorAt(1, QColor(250, 210, 150));
  p.fillRect(QRectF(0, 0, kLakeWidth, kShore), sky);
  QRadialGradient sun(QPointF(430, 215), 45);
  sun.setColorAt(0, QColor(255, 250, 220));
  sun.setColorAt(0.6, QColor(255, 220, 120));
  sun.setColorAt(1, QColor(255, 200, 120, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sun);
  p.drawEllipse(QPointF(430, 215), 45, 45);
}

void drawLand(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(95, 90, 130));
  p.drawPath(hills(kShore, 120, 0.4));
  p.setBrush(QColor(45, 80, 55));
  p.drawPath(hills(kShore, 60, 2.1));
  // Pines along the far shore.
  p.setBrush(QColor(25, 55, 35));
  for (int x = 15; x < kLakeWidth; x += 37) {
    const double h = 18 + (x * 7 % 13);
    p.drawPolygon(QPolygonF() << QPointF(x, kShore - h) << QPointF(x - 7, kShore) << QPointF(x + 7, kShore));
  }
}

void drawWater(QPainter& p, const QImage& above) {
  // The water mirrors what is above the shore, darkened and tinted blue.
  const QImage mirrored = above.copy(0, 0, kLakeWidth, kShore).mirrored(false, true);
  // Only the flipped copy's first 180 rows are used, the ones nearest the shore, so the reflected
  // horizon meets the waterline.
  p.drawImage(QRectF(0, kShore, kLakeWidth, kLakeHeight - kShore), mirrored,
              QRectF(0, 0, kLakeWidth, kLakeHeight - kShore));
  QLinearGradient tint(0, kShore, 0, kLakeHeight);
  tint.setColorAt(0, QColor(20, 50, 110, 110));
  tint.setColorAt(1, QColor(10, 30, 80, 200));
  p.fillRect(QRectF(0, kShore, kLakeWidth, kLakeHeight - kShore), tint);
  // Ripples.
  p.setPen(QPen(QColor(255, 255, 255, 60), 1));
  for (int y = kShore + 8; y < kLakeHeight; y += 11) {
    // At y 308 the inset is 11396 % 200 = 196, so the first stroke spans x 196 to 264 and the
    // second spans 496 to 544, four pixels lower.
    const int inset = (y * 37) % 200;
    p.drawLine(QPointF(inset, y), QPointF(inset + 60 + (y % 50), y));
    p.drawLine(QPointF(inset + 300, y + 4), QPointF(inset + 340 + (y % 30), y + 4));
  }
}

}  // namespace

QImage lakePicture() {
  QImage image(kLakeWidth, kLakeHeight, QImage::Format_RGB888);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawSky(p);
    drawLand(p);
  }
  // The inner block has ended the first painter, so this copy holds the finished sky and land.
  const QImage above = image.copy();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawWater(p, above);
  return image;
}

}  // namespace hvx::media
