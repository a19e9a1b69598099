// Draws the component pictures of the pages (data/Pages/images): a rounded tile in the
// component's colour with a white glyph. Run once after a change and commit the pictures:
//   ninja -C build hvx_make_page_images && QT_QPA_PLATFORM=offscreen build/bin/hvx_make_page_images data/Pages/images
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

// Side of every output image in pixels and the height of the tile gradient; each glyph's
// coordinates are fixed numbers on this square, so changing it alone moves the glyphs off-centre.
constexpr int kSize = 64;   // drawn on a 64-unit grid, shown at 48 pixels

using Glyph = std::function<void(QPainter&)>;

// White stroke with round caps and joins; every call in this file passes its own width, so the
// default of 4 is never used.
QPen line(double width = 4) { return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Fills a rounded square inset 2 units on each side (2 to 62), shading from a lighter shade of the
// colour at the top to a darker one at the bottom. It turns the pen off and leaves the gradient
// brush set, so each glyph sets its own pen, and its brush before filling anything.
void tile(QPainter& p, QColor colour) {
  QLinearGradient g(0, 0, 0, kSize);
  g.setColorAt(0, colour.lighter(125));
  g.setColorAt(1, colour.darker(115));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 12, 12);
}

// Screen outline plus a stand: a neck running 7 units below the screen and an 18-unit foot 8 units
// below it; shared by pc and display with different screen rectangles.
void monitor(QPainter& p, QRectF screen) {
  p.setPen(line(3.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(screen, 3, 3);
  const double cx = screen.center().x();
  p.drawLine(QPointF(cx, screen.bottom()), QPointF(cx, screen.bottom() + 7));
  p.drawLine(QPointF(cx - 9, screen.bottom() + 8), QPointF(cx + 9, screen.bottom() + 8));
}

// A small monitor on the left and a tower at x 46 to 54 with a short slot line near its top.
void pc(QPainter& p) {
  monitor(p, QRectF(12, 14, 30, 22));
  p.setPen(line(3));
  p.drawRoundedRect(QRectF(46, 14, 8, 32), 2, 2);
  p.drawLine(QPointF(48.5, 20), QPointF(51.5, 20));
}

// Chip outline from 18 to 46 with a filled core, then four pins on each side.
void cpu(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(18, 18, 28, 28), 3, 3);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(26, 26, 12, 12));
  for (int i = 0; i < 4; ++i) {
    // o runs 22, 28.7, 35.4, 42.1, spreading the pins across the body; each pin is 6 units long
    // and stops a unit short of the outline (11 to 17 and 47 to 53).
    const double o = 22 + i * 6.7;
    p.drawLine(QPointF(o, 11), QPointF(o, 17));
    p.drawLine(QPointF(o, 47), QPointF(o, 53));
    p.drawLine(QPointF(11, o), QPointF(17, o));
    p.drawLine(QPointF(47, o), QPointF(53, o));
  }
}

void memory(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(9, 22, 46, 18), 2, 2);
  p.setBrush(Qt::white);
  // Four filled chips at x 13, 23.5, 34 and 44.5, each 7 wide, so the last ends at 51.5, inside
  // the module edge at 55.
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(13 + i * 10.5, 26, 7, 8));
  p.setPen(line(2));
  // Nine contacts, x 12 to 52 in steps of 5, hang from the module's bottom edge at y 40.
  for (int i = 0; i < 9; ++i) p.drawLine(QPointF(12 + i * 5, 40), QPointF(12 + i * 5, 45));
}

// Drive case with a platter of radius 11, a filled hub and a head arm from the hub out to (40,
// 44).
void hdd(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(14, 10, 36, 44), 4, 4);
  p.drawEllipse(QPointF(32, 28), 11, 11);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(32, 28), 2.5, 2.5);
  p.drawLine(QPointF(32, 28), QPointF(40, 44));
}

void disc(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(32, 32), 21, 21);
  p.drawEllipse(QPointF(32, 32), 5, 5);
  p.setPen(line(2));
  // Qt arc angles are in sixteenths of a degree, so these arcs run 30 to 90 and 210 to 270
  // degrees: two opposite glints on the disc.
  p.drawArc(QRectF(17, 17, 30, 30), 30 * 16, 60 * 16);
  p.drawArc(QRectF(17, 17, 30, 30), 210 * 16, 60 * 16);
}

// The body path cuts off the top-right corner from (46, 12) to (52, 18); the shutter sits on the
// top edge and the label is drawn unfilled below it.
void floppy(QPainter& p) {
  QPainterPath body;
  body.moveTo(12, 12);
  body.lineTo(46, 12);
  body.lineTo(52, 18);
  body.lineTo(52, 52);
  body.lineTo(12, 52);
  body.closeSubpath();
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(body);
  p.drawRect(QRectF(20, 12, 22, 13));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(34, 15, 5, 7));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(18, 33, 28, 19), 2, 2);
}

// Card outline with two fan rings and five contacts below the card's bottom edge at y 42.
void video(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(8, 16, 48, 26), 3, 3);
  p.drawEllipse(QPointF(22, 29), 7, 7);
  p.drawEllipse(QPointF(41, 29), 7, 7);
  p.setPen(line(2.5));
  for (int i = 0; i < 5; ++i) p.drawLine(QPointF(16 + i * 6, 42), QPointF(16 + i * 6, 48));
}

// The same monitor as in pc, larger and centred on the tile.
void display(QPainter& p) { monitor(p, QRectF(10, 12, 44, 30)); }

// The connecting lines are drawn first so the white boxes drawn afterwards cover their ends: the
// top line starts at 20 inside the top box, and the bottom lines end at 40, the bottom boxes' top
// edge.
void network(QPainter& p) {
  p.setPen(line(3));
  p.drawLine(QPointF(32, 20), QPointF(32, 32));
  p.drawLine(QPointF(16, 32), QPointF(48, 32));
  p.drawLine(QPointF(16, 32), QPointF(16, 40));
  p.drawLine(QPointF(48, 32), QPointF(48, 40));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(24, 10, 16, 11), 2, 2);
  p.drawRoundedRect(QRectF(8, 40, 16, 11), 2, 2);
  p.drawRoundedRect(QRectF(40, 40, 16, 11), 2, 2);
}

// Modem body with four filled lights, then two open arcs above it as signal waves.
void modem(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10, 32, 44, 16), 4, 4);
  p.setBrush(Qt::white);
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(18 + i * 6, 40), 1.8, 1.8);
  p.setBrush(Qt::NoBrush);
  // Arcs of 120 and 100 degrees starting at 30 and 40 degrees, so both stay above the box; the
  // brush was cleared first so they are not filled.
  p.drawArc(QRectF(34, 14, 16, 16), 30 * 16, 120 * 16);
  p.drawArc(QRectF(28, 8, 28, 28), 40 * 16, 100 * 16);
}

// The speaker cone is a closed path filled white; the sound waves follow as unfilled arcs.
void sound(QPainter& p) {
  QPainterPath speaker;
  speaker.moveTo(12, 26);
  speaker.lineTo(20, 26);
  speaker.lineTo(31, 16);
  speaker.lineTo(31, 48);
  speaker.lineTo(20, 38);
  speaker.lineTo(12, 38);
  speaker.closeSubpath();
  p.setPen(line(3));
  p.setBrush(Qt::white);
  p.drawPath(speaker);
  p.setBrush(Qt::NoBrush);
  // A start of -60 degrees with a span of 120 centres the arcs on 0 degrees, so both waves open to
  // the right of the cone.
  p.drawArc(QRectF(28, 22, 14, 20), -60 * 16, 120 * 16);
  p.drawArc(QRectF(26, 14, 24, 36), -60 * 16, 120 * 16);
}

// The pen is turned off after the outline so the keys are filled without a stroke that would merge
// them.
void keyboard(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(7, 19, 50, 28), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 7; ++c) p.drawRect(QRectF(12 + c * 6.2, 24 + r * 6, 4, 4));
  p.drawRect(QRectF(18, 37, 28, 4));
}

// A corner radius of 12 on a 24-wide body rounds both ends fully; the two lines split the buttons,
// with a filled wheel between them.
void mouse(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(20, 12, 24, 40), 12, 12);
  p.drawLine(QPointF(20, 27), QPointF(44, 27));
  p.drawLine(QPointF(32, 12), QPointF(32, 27));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(30.5, 16, 3, 6), 1.5, 1.5);
}

// Plug shell as a trapezoid 5 units narrower on each side at the bottom, with pins in two rows
// centred on x 32. For serial (9 pins, width 40): left is 12, the top row has 5 pins from 19 to 45
// in steps of 6.5, and the bottom row has 4 pins from 22 to 42 in steps of about 6.67.
void connector(QPainter& p, int pins, double width) {
  const double left = 32 - width / 2, right = 32 + width / 2;
  QPainterPath shell;
  shell.moveTo(left, 22);
  shell.lineTo(right, 22);
  shell.lineTo(right - 5, 42);
  shell.lineTo(left + 5, 42);
  shell.closeSubpath();
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shell);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The top row takes the odd pin: 9 pins give 5 over 4, 15 give 8 over 7.
  const int top = (pins + 1) / 2;
  for (int i = 0; i < top; ++i) p.drawEllipse(QPointF(left + 7 + i * (width - 14) / (top - 1), 28.5), 1.8, 1.8);
  for (int i = 0; i < pins - top; ++i)
    p.drawEllipse(QPointF(left + 10 + i * (width - 20) / std::max(1, pins - top - 1), 35.5), 1.8, 1.8);
}

// Serial and parallel differ only in pin count and shell width.
void serial(QPainter& p) { connector(p, 9, 40); }
void parallel(QPainter& p) { connector(p, 15, 50); }

void usb(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::white);
  p.drawLine(QPointF(32, 12), QPointF(32, 50));
  QPainterPath arrow;
  arrow.moveTo(32, 8);
  arrow.lineTo(27, 15);
  arrow.lineTo(37, 15);
  arrow.closeSubpath();
  p.drawPath(arrow);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(32, 42), QPointF(20, 32), QPointF(20, 26)}));
  p.drawPolyline(QPolygonF({QPointF(32, 38), QPointF(44, 28), QPointF(44, 22)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(20, 24), 3, 3);
  p.drawRect(QRectF(41, 17, 6, 6));
  p.drawEllipse(QPointF(32, 51), 4, 4);
}

void pci(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(9, 14, 46, 28), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(15, 20, 14, 12));
  p.drawRect(QRectF(34, 22, 6, 6));
  p.drawRect(QRectF(44, 22, 6, 6));
  p.setPen(line(2.5));
  for (int i = 0; i < 7; ++i) p.drawLine(QPointF(13 + i * 5.5, 42), QPointF(13 + i * 5.5, 49));
}

void board(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(9, 9, 46, 46), 3, 3);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(16, 16, 14, 14));
  p.drawRect(QRectF(38, 16, 10, 24));
  p.setPen(line(2));
  p.drawLine(QPointF(16, 40), QPointF(32, 40));
  p.drawLine(QPointF(16, 47), QPointF(32, 47));
  p.drawLine(QPointF(30, 23), QPointF(38, 23));
}

void ide(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10, 24, 44, 14), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (int i = 0; i < 10; ++i) {
    p.drawRect(QRectF(13.5 + i * 3.9, 27.5, 2, 2));
    p.drawRect(QRectF(13.5 + i * 3.9, 32.5, 2, 2));
  }
  p.setPen(line(2));
  for (int i = 0; i < 6; ++i) p.drawLine(QPointF(16 + i * 6.4, 38), QPointF(16 + i * 6.4, 52));
}

// A 13-pin connector with the word drawn in white beneath it, across the lower part of the tile.
void scsi(QPainter& p) {
  connector(p, 13, 48);
  // QFont substitutes another family when the named one is missing, so the lettering can differ
  // between machines.
  QFont font("DejaVu Sans", 9, QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(8, 44, 48, 14), Qt::AlignCenter, "SCSI");
}

// Folder outline with its tab at top left, and a line across marking the front flap.
void folder(QPainter& p) {
  QPainterPath path;
  path.moveTo(10, 18);
  path.lineTo(26, 18);
  path.lineTo(30, 23);
  path.lineTo(54, 23);
  path.lineTo(54, 48);
  path.lineTo(10, 48);
  path.closeSubpath();
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.drawLine(QPointF(10, 29), QPointF(54, 29));
}

// Page with a folded corner: the path cuts the corner off and the polyline draws the fold.
void file(QPainter& p) {
  QPainterPath path;
  path.moveTo(16, 10);
  path.lineTo(38, 10);
  path.lineTo(48, 20);
  path.lineTo(48, 54);
  path.lineTo(16, 54);
  path.closeSubpath();
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.drawPolyline(QPolygonF({QPointF(38, 10), QPointF(38, 20), QPointF(48, 20)}));
  p.setPen(line(2.5));
  // Four text lines at y 28, 34.5, 41 and 47.5; the last ends at 34 instead of 42 to look like a
  // short final line.
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(22, 28 + i * 6.5), QPointF(i == 3 ? 34 : 42, 28 + i * 6.5));
}

void snapshot(QPainter& p) {
  p.setPen(line(3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(9, 20, 46, 30), 4, 4);
  p.drawRoundedRect(QRectF(22, 14, 16, 7), 2, 2);
  p.drawEllipse(QPointF(32, 35), 9, 9);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(47, 26), 2, 2);
}

// The output file name, whose extension also picks the image format, the tile colour and the
// function that draws the white glyph.
struct Picture {
  const char* file;
  QColor colour;
  void (*glyph)(QPainter&);
};

// Drawn and written in this order; a .jpg name gets an opaque background and lossy quality, and a
// .ico name is scaled down before writing.
const Picture kPictures[] = {
    {"PC.png", QColor(0x2f, 0x6f, 0xb3), pc},           {"cpu.png", QColor(0x5a, 0x4f, 0xb0), cpu},
    {"memory.png", QColor(0x2f, 0x8f, 0x6a), memory},    {"hdd.png", QColor(0x55, 0x66, 0x7a), hdd},
    {"cd.png", QColor(0x8a, 0x5a, 0xb5), disc},          {"fdd.png", QColor(0x3d, 0x6f, 0x9a), floppy},
    {"video.png", QColor(0xc0, 0x5a, 0x2e), video},      {"display.png", QColor(0x26, 0x88, 0xa8), display},
    {"network.png", QColor(0x2a, 0x8a, 0x4e), network},  {"modem.png", QColor(0x6d, 0x7a, 0x2c), modem},
    {"sound.png", QColor(0xb8, 0x4a, 0x7a), sound},      {"keyboard.png", QColor(0x4a, 0x5a, 0x72), keyboard},
    {"mouse.png", QColor(0x3a, 0x7d, 0x8c), mouse},      {"serial.png", QColor(0x8c, 0x6a, 0x2a), serial},
    {"parallel.png", QColor(0x7a, 0x52, 0x2e), parallel}, {"usb.png", QColor(0x2a, 0x5f, 0xa8), usb},
    {"pci.png", QColor(0x3f, 0x7a, 0x3a), pci},          {"board.png", QColor(0x2e, 0x6e, 0x5e), board},
    {"ide.jpg", QColor(0x66, 0x58, 0x8e), ide},          {"scsi.png", QColor(0x5c, 0x5c, 0x5c), scsi},
    {"folder.ico", QColor(0xc8, 0x8a, 0x1e), folder},    {"file.ico", QColor(0x4f, 0x6d, 0x8a), file},
    {"snapshot.png", QColor(0x1f, 0x5a, 0x8e), snapshot},
};

}  // namespace

// For each picture: fill a 64 by 64 image, draw the tile then the glyph over it, and write it into
// the folder given on the command line.
int main(int argc, char** argv) {
  // A QGuiApplication has to exist before fonts can be used, which the scsi glyph's text needs.
  QGuiApplication app(argc, argv);
  // Without an argument the pictures go to the current directory.
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  // mkpath also creates missing parent folders; its result is not checked, and a folder that
  // cannot be made surfaces as write failures below.
  QDir().mkpath(folder);
  int failures = 0;
  for (const Picture& picture : kPictures) {
    const QString name = QString::fromLatin1(picture.file);
    // JPEG keeps no alpha, so only a .jpg gets a solid background behind the tile's rounded
    // corners.
    const bool opaque = name.endsWith(".jpg");
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // Every other format keeps the corners outside the rounded tile transparent.
    image.fill(opaque ? QColor(0xee, 0xf2, 0xf6) : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    tile(painter, picture.colour);
    picture.glyph(painter);
    // The painter is ended before the image is scaled or written, so every stroke is in the image.
    painter.end();
    // Icons carry the small size a folder view would use as well.
    const QImage out = name.endsWith(".ico") ? image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation) : image;
    QImageWriter writer(folder + "/" + name);
    if (opaque) writer.setQuality(92);
    // For JPEG the image is converted to RGB32 first, dropping the alpha channel the format cannot
    // hold.
    if (!writer.write(opaque ? out.convertToFormat(QImage::Format_RGB32) : out)) {
      qWarning("cannot write %s: %s", qPrintable(name), qPrintable(writer.errorString()));
      ++failures;
    }
  }
  // A failed write does not stop the loop; the exit status is 1 if any picture was not written.
  return failures == 0 ? 0 : 1;
}
