/*
 * Paints component and toolbar icons at run time rather than loading image files. lookOf maps a
 * key, ignoring case, to a colour, a short label and a shape. drawIcon paints that look into a
 * transparent square pixmap, and componentIcon joins the two steps. An unknown key still gets an
 * icon. toolbarBackgroundTile stands apart from the rest.
 */
#include "desk/main/icon_factory.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace hvx::desk {
namespace {

// colour feeds the gradient fill, the darker outline and the kRefresh stroke. label is painted
// over the shape only when it is not empty.
struct Look {
  QColor colour;
  QString label;
  enum Shape { kChip, kArrowLeft, kArrowRight, kArrowFirst, kArrowLast, kRefresh, kDisk, kFolder, kPage, kRound } shape;
};

Look lookOf(const QString& key) {
  // Keys are stored in lower case to match the toLower lookup, and several keys share one look,
  // for example "cd" and "cd2".
  static const QHash<QString, Look> looks = {
      {"save", {QColor(40, 110, 190), "Save", Look::kPage}},
      {"print", {QColor(90, 90, 100), "Prn", Look::kPage}},
      {"reports", {QColor(120, 80, 160), "Rep", Look::kPage}},
      {"exit", {QColor(190, 50, 40), "Exit", Look::kRound}},
      {"help", {QColor(40, 140, 90), "?", Look::kRound}},
      {"back", {QColor(40, 110, 190), "", Look::kArrowLeft}},
      {"next", {QColor(40, 110, 190), "", Look::kArrowRight}},
      {"first", {QColor(40, 110, 190), "", Look::kArrowFirst}},
      {"last", {QColor(40, 110, 190), "", Look::kArrowLast}},
      {"refresh", {QColor(40, 140, 90), "", Look::kRefresh}},
      {"batchnew", {QColor(200, 130, 30), "New", Look::kPage}},
      {"batchopen", {QColor(200, 130, 30), "", Look::kFolder}},
      {"batchquick", {QColor(40, 140, 90), "Q", Look::kRound}},
      {"batchfull", {QColor(190, 50, 40), "F", Look::kRound}},
      {"start", {QColor(40, 140, 90), "On", Look::kRound}},
      {"stop", {QColor(190, 50, 40), "Off", Look::kRound}},
      {"restart", {QColor(200, 130, 30), "", Look::kRefresh}},
      {"runmode", {QColor(90, 90, 100), "Mode", Look::kChip}},
      {"closeconnection", {QColor(120, 40, 40), "X", Look::kRound}},
      {"pc", {QColor(50, 80, 140), "PC", Look::kChip}},
      {"snapshot", {QColor(120, 80, 160), "Snap", Look::kPage}},
      {"cpu", {QColor(60, 60, 70), "CPU", Look::kChip}},
      {"memory", {QColor(30, 120, 60), "RAM", Look::kChip}},
      {"hdd", {QColor(110, 110, 120), "", Look::kDisk}},
      {"cd", {QColor(160, 160, 170), "CD", Look::kDisk}},
      {"cd2", {QColor(160, 160, 170), "CD", Look::kDisk}},
      {"fdd", {QColor(50, 50, 60), "FD", Look::kChip}},
      {"video", {QColor(150, 40, 40), "VGA", Look::kChip}},
      {"monitor", {QColor(40, 110, 190), "LCD", Look::kChip}},
      {"net", {QColor(30, 120, 130), "NET", Look::kChip}},
      {"modem", {QColor(110, 90, 60), "MOD", Look::kChip}},
      {"sound", {QColor(170, 90, 30), "SND", Look::kRound}},
      {"keyboard", {QColor(80, 80, 90), "KBD", Look::kChip}},
      {"kbd", {QColor(80, 80, 90), "KBD", Look::kChip}},
      {"mouse", {QColor(90, 90, 110), "M", Look::kRound}},
      {"serial", {QColor(60, 90, 150), "COM", Look::kChip}},
      {"parallel", {QColor(60, 90, 150), "LPT", Look::kChip}},
      {"usb", {QColor(30, 90, 170), "USB", Look::kChip}},
      {"usb2", {QColor(30, 90, 170), "USB", Look::kChip}},
      {"scsi", {QColor(100, 60, 120), "SCSI", Look::kChip}},
      {"pci", {QColor(30, 120, 60), "PCI", Look::kChip}},
      {"systemdevices", {QColor(90, 90, 100), "SYS", Look::kChip}},
      {"sysdevices", {QColor(90, 90, 100), "SYS", Look::kChip}},
      {"folder2", {QColor(200, 160, 50), "", Look::kFolder}},
      {"file", {QColor(120, 120, 130), "", Look::kPage}},
  };
  const auto it = looks.constFind(key.toLower());
  if (it != looks.constEnd()) return *it;
  // The fallback is a grey chip: "Tape" finds no entry and becomes a chip labelled "Tap". left(3)
  // keeps the key's own case and returns the whole key when it is shorter.
  return {QColor(90, 90, 100), key.left(3), Look::kChip};
}

// The triangle's tip sits 20% of the width in from the pointing side and its base at 65%. With
// bar, an upright bar 8% wide and 60% high is drawn near the tip.
void drawArrow(QPainter& p, const QRectF& r, bool left, bool bar) {
  QPolygonF head;
  const double cy = r.center().y();
  if (left)
    head << QPointF(r.left() + r.width() * 0.2, cy) << QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.2)
         << QPointF(r.left() + r.width() * 0.65, r.bottom() - r.height() * 0.2);
  else
    head << QPointF(r.right() - r.width() * 0.2, cy) << QPointF(r.right() - r.width() * 0.65, r.top() + r.height() * 0.2)
         << QPointF(r.right() - r.width() * 0.65, r.bottom() - r.height() * 0.2);
  p.drawPolygon(head);
  if (bar) {
    const double x = left ? r.left() + r.width() * 0.12 : r.right() - r.width() * 0.2;
    p.drawRect(QRectF(x, r.top() + r.height() * 0.2, r.width() * 0.08, r.height() * 0.6));
  }
}

// Insetting r by one pixel keeps the one-pixel outline inside the pixmap. The gradient runs from a
// lighter shade at the top to the plain colour at the bottom.
QPixmap drawIcon(const Look& look, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, size - 2, size - 2);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, look.colour.lighter(135));
  fill.setColorAt(1, look.colour);
  p.setPen(QPen(look.colour.darker(150), 1));
  p.setBrush(fill);
  switch (look.shape) {
    case Look::kChip:
      // The body is inset by 8% of size, leaving room for four pins at top and bottom. For size
      // 32, r.left is 1 and the pins fall at about x = 8, 14, 20 and 25.
      p.drawRoundedRect(r.adjusted(size * 0.08, size * 0.08, -size * 0.08, -size * 0.08), size * 0.12, size * 0.12);
      for (int i = 0; i < 4; ++i) {
        const double x = r.left() + size * (0.22 + 0.18 * i);
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + size * 0.08));
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() - size * 0.08));
      }
      break;
    case Look::kRound:
    case Look::kDisk:
      p.drawEllipse(r.adjusted(size * 0.06, size * 0.06, -size * 0.06, -size * 0.06));
      // A disk is the round shape with a white hub whose radius is 10% of size.
      if (look.shape == Look::kDisk) {
        p.setBrush(Qt::white);
        p.drawEllipse(r.center(), size * 0.1, size * 0.1);
      }
      break;
    case Look::kPage: {
      QPainterPath page;
      const QRectF s = r.adjusted(size * 0.18, size * 0.04, -size * 0.18, -size * 0.04);
      page.moveTo(s.topLeft());
      page.lineTo(s.right() - size * 0.18, s.top());
      // This corner cut, 18% of size, gives the sheet a folded top-right corner.
      page.lineTo(s.right(), s.top() + size * 0.18);
      page.lineTo(s.bottomRight());
      page.lineTo(s.bottomLeft());
      page.closeSubpath();
      p.setBrush(QColor(250, 250, 245));
      p.drawPath(page);
      // The gradient brush is restored after the white sheet, so the lower band takes the look's
      // colour.
      p.setBrush(fill);
      p.drawRect(QRectF(s.left(), s.bottom() - size * 0.38, s.width(), size * 0.38));
      break;
    }
    case Look::kFolder: {
      const QRectF s = r.adjusted(size * 0.06, size * 0.2, -size * 0.06, -size * 0.1);
      // The tab overlaps the body's top by 12% of size. Because the body is drawn afterwards, it
      // covers the tab's lower part.
      p.drawRoundedRect(QRectF(s.left(), s.top() - size * 0.08, s.width() * 0.45, size * 0.2), 2, 2);
      p.drawRoundedRect(s, 3, 3);
      break;
    }
    case Look::kArrowLeft:
    case Look::kArrowRight:
    case Look::kArrowFirst:
    case Look::kArrowLast:
      drawArrow(p, r, look.shape == Look::kArrowLeft || look.shape == Look::kArrowFirst,
                look.shape == Look::kArrowFirst || look.shape == Look::kArrowLast);
      break;
    case Look::kRefresh: {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(look.colour, size * 0.12, Qt::SolidLine, Qt::RoundCap));
      const QRectF arc = r.adjusted(size * 0.18, size * 0.18, -size * 0.18, -size * 0.18);
      // Qt angles count sixteenths of a degree, so the arc starts at 60 degrees and sweeps 270.
      // This leaves a gap at the upper right, where the arrowhead is drawn.
      p.drawArc(arc, 60 * 16, 270 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(look.colour);
      const QPointF tip(arc.center().x() + arc.width() / 2 * 0.5, arc.top());
      p.drawPolygon(QPolygonF() << tip + QPointF(-size * 0.05, -size * 0.12) << tip + QPointF(size * 0.18, 0)
                                << tip + QPointF(-size * 0.05, size * 0.12));
      break;
    }
  }
  if (!look.label.isEmpty()) {
    QFont font;
    font.setBold(true);
    // Labels longer than three characters get 22% of size instead of 28%, with a floor of 6
    // pixels. At size 16, "Save" gives 3 pixels, which is raised to 6.
    font.setPixelSize(std::max(6, static_cast<int>(size * (look.label.size() > 3 ? 0.22 : 0.28))));
    p.setFont(font);
    p.setPen(look.shape == Look::kPage ? Qt::white : QColor(255, 255, 255));
    QRectF textArea = r;
    // On a page, the label is centred in the coloured band at the bottom; on any other shape it is
    // centred in the whole icon.
    if (look.shape == Look::kPage) textArea = QRectF(r.left(), r.bottom() - size * 0.4, r.width(), size * 0.38);
    p.drawText(textArea, Qt::AlignCenter, look.label);
  }
  return pixmap;
}

}  // namespace

QIcon componentIcon(const QString& key, int size) { return QIcon(drawIcon(lookOf(key), size)); }

// Painting two darker points on an 8 by 8 fill repeats them diagonally, 4 pixels apart, across any
// area the tile covers.
QPixmap toolbarBackgroundTile() {
  QPixmap tile(8, 8);
  tile.fill(QColor(236, 233, 214));
  QPainter p(&tile);
  p.setPen(QColor(226, 222, 200));
  p.drawPoint(0, 0);
  p.drawPoint(4, 4);
  return tile;
}

}  // namespace hvx::desk
