// Draws the button pictures the windows load at run time: a face with a small symbol and the
// button's text, in the program's colours. Usage: make_button_images <output folder>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <cstdio>

namespace {

enum class Symbol { kPause, kResume, kClose, kSearch, kStop };

// Renders one 112 × 28 button: the background, a rounded gradient face, a symbol filled with
// accent in the 16 × 16 square at (6, 6), then the text to its right.
QImage drawButton(Symbol symbol, const QString& text, const QColor& accent) {
  QImage image(112, 28, QImage::Format_RGB32);
  // This fill shows only at the corners outside the rounded rectangle.
  image.fill(QColor(236, 233, 214));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, 28);
  face.setColorAt(0, QColor(252, 252, 248));
  face.setColorAt(1, QColor(214, 210, 190));
  p.setPen(QColor(120, 118, 100));
  p.setBrush(face);
  // The half-pixel offset puts the one-pixel outline on pixel centres, so antialiasing draws it
  // sharp.
  p.drawRoundedRect(QRectF(0.5, 0.5, 111, 27), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  const QRectF icon(6, 6, 16, 16);
  switch (symbol) {
    case Symbol::kPause:
      // Two 4-pixel bars, at x 8-12 and 16-20.
      p.drawRect(QRectF(icon.left() + 2, icon.top(), 4, 16));
      p.drawRect(QRectF(icon.left() + 10, icon.top(), 4, 16));
      break;
    case Symbol::kResume:
      // A triangle pointing right, from the left edge inset by 2 to the middle of the right edge.
      p.drawPolygon(QPolygonF() << icon.topLeft() + QPointF(2, 0) << QPointF(icon.right(), icon.center().y())
                                << icon.bottomLeft() + QPointF(2, 0));
      break;
    case Symbol::kClose:
      p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
      // A cross inset by 2 from each corner of the symbol square.
      p.drawLine(icon.topLeft() + QPointF(2, 2), icon.bottomRight() - QPointF(2, 2));
      p.drawLine(icon.topRight() + QPointF(-2, 2), icon.bottomLeft() + QPointF(2, -2));
      break;
    case Symbol::kSearch:
      p.setPen(QPen(accent, 2.5));
      p.setBrush(Qt::NoBrush);
      // An 11-pixel ring for the lens, then a thick round-capped handle from (16, 16) to the
      // square's corner at (22, 22).
      p.drawEllipse(QRectF(icon.left(), icon.top(), 11, 11));
      p.setPen(QPen(accent, 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(icon.left() + 10, icon.top() + 10), icon.bottomRight());
      break;
    case Symbol::kStop:
      p.drawRect(icon.adjusted(1, 1, -1, -1));
      break;
  }
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  // The text box runs from x 26 to 110, just right of the symbol square, which ends at 22.
  p.drawText(QRectF(26, 0, 84, 28), Qt::AlignVCenter | Qt::AlignLeft, text);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // Created after the argument check; QFont and QPainter text drawing need the application object
  // to exist.
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  struct Button {
    const char* file;
    Symbol symbol;
    const char* text;
    QColor accent;
  } buttons[] = {
      {"Pause.bmp", Symbol::kPause, "Pause", QColor(40, 110, 190)},
      {"Resume.bmp", Symbol::kResume, "Resume", QColor(40, 140, 90)},
      {"CloseSmall.bmp", Symbol::kClose, "Close", QColor(190, 50, 40)},
      {"Search.bmp", Symbol::kSearch, "Search", QColor(40, 110, 190)},
      {"StopSearch.bmp", Symbol::kStop, "Stop Search", QColor(190, 50, 40)},
  };
  for (const Button& b : buttons) {
    const QString path = folder + QLatin1Char('/') + QString::fromUtf8(b.file);
    // Stops at the first file that cannot be saved; images already written stay on disk.
    if (!drawButton(b.symbol, QString::fromUtf8(b.text), b.accent).save(path, "BMP")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
