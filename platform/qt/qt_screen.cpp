/*
 * Reports the primary screen's size and depth, hides and shows the cursor, covers the screen with
 * one colour and reads the screen back, all through Qt. The cursor state and the colour window are
 * the only state kept. Each call first checks that an application of the needed kind exists, and
 * does nothing or answers empty without one. The colour window stays alive across calls to
 * showSolidColour until removeSolidColour or the destructor hands it to the event loop for
 * deletion.
 */
#include "platform/qt/qt_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include "platform/qt/on_top_window.h"
#include "platform/qt/x11_stacking.h"

namespace hvx::platform::qt {
namespace {

// Null when no application exists yet, so every size and depth query then answers 0.
QScreen* primary() { return QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr; }

// GDI colours keep red in the low byte.
QColor fromGdi(uint32_t colour) {
  // For example 0x0000FF becomes pure red and 0xFF0000 pure blue; the high byte is ignored.
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

QtScreen::~QtScreen() {
  removeSolidColour();
  // Give back every hide this screen made, so no cursor stays hidden.
  while (hidden_ > 0) setCursorVisible(true);
}

int32_t QtScreen::widthPixels() const {
  QScreen* screen = primary();
  return screen != nullptr ? screen->geometry().width() : 0;
}

int32_t QtScreen::heightPixels() const {
  QScreen* screen = primary();
  return screen != nullptr ? screen->geometry().height() : 0;
}

int32_t QtScreen::colourDepth() const {
  QScreen* screen = primary();
  return screen != nullptr ? screen->depth() : 0;
}

void QtScreen::setCursorVisible(bool visible) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (!visible) {
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    // Each hide pushes one override cursor, so hides nest and the count says how many shows undo
    // them.
    ++hidden_;
  } else if (hidden_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --hidden_;
  }
}

void QtScreen::showSolidColour(uint32_t gdiColour) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  // The window is made once and reused, so showing a second colour only repaints it.
  if (colourWindow_.isNull()) {
    colourWindow_ = new QWidget(onTopOwner(), onTopFlags(Qt::FramelessWindowHint));
    // Closing the window deletes it, and the QPointer then turns null so the next call builds a
    // new one.
    colourWindow_->setAttribute(Qt::WA_DeleteOnClose);
    colourWindow_->setAutoFillBackground(true);
    colourWindow_->setWindowTitle(QStringLiteral("Halvex"));
  }
  QPalette palette = colourWindow_->palette();
  palette.setColor(QPalette::Window, fromGdi(gdiColour));
  colourWindow_->setPalette(palette);
  if (QScreen* screen = primary()) colourWindow_->setGeometry(screen->geometry());
  showOnTop(*colourWindow_, /*fullScreen=*/true);
  // Paints at once rather than on the next pass of the event loop.
  colourWindow_->repaint();
}

std::optional<ScreenPicture> QtScreen::readBack() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return std::nullopt;
  QScreen* screen = primary();
  if (screen == nullptr) return std::nullopt;
  const QImage grabbed = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (grabbed.isNull()) return std::nullopt;
  ScreenPicture picture;
  picture.width = grabbed.width();
  picture.height = grabbed.height();
  picture.pixels.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < grabbed.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(grabbed.constScanLine(y));
    // Masking drops the alpha byte, so 0xFFRRGGBB is stored as 0xRRGGBB, row after row from the
    // top.
    for (int x = 0; x < grabbed.width(); ++x) picture.pixels.push_back(row[x] & 0xFFFFFFu);
  }
  return picture;
}

std::optional<bool> QtScreen::windowOnTop(uint64_t nativeWindow) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  // X11 window ids are 32 bits wide.
  if (nativeWindow == 0 || nativeWindow > 0xFFFFFFFFu) return std::nullopt;
  return x11WindowOnTop(static_cast<uint32_t>(nativeWindow));
}

void QtScreen::removeSolidColour() {
  if (colourWindow_.isNull()) return;
  colourWindow_->hide();
  // Never deleted inside one of its own handlers: the event loop deletes it.
  colourWindow_->deleteLater();
  // Cleared at once, so a later show builds a fresh window rather than reusing the one awaiting
  // deletion.
  colourWindow_.clear();
}

}  // namespace hvx::platform::qt
