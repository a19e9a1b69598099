#include "testlib/testers/monitor/full_screen_surface.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "runtime/error.h"

namespace hvxtest::screen {
namespace {

FullScreenSurface* g_showing = nullptr;

// Paints the surface's picture at the top-left corner, black where the picture does not reach.
class SurfaceWindow final : public QWidget {
 public:
  explicit SurfaceWindow(const QImage* picture)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), picture_(picture) {
    setObjectName(QStringLiteral("HalvexFullScreen"));
    setWindowTitle(QStringLiteral("Halvex"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::BlankCursor);
  }
  // The surface is going away: paint black from now on.
  void Detach() { picture_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    if (picture_ != nullptr && !picture_->isNull()) painter.drawImage(0, 0, *picture_);
  }

 private:
  const QImage* picture_;
};

}  // namespace

FullScreenSurface::FullScreenSurface(int32_t width, int32_t height) {
  if (width > 0 && height > 0) {
    image_ = QImage(width, height, QImage::Format_RGB32);
    if (image_.isNull()) throw hvx::RuntimeError(hvx::kErrOutOfMemory);
    image_.fill(Qt::black);
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    auto* window = new SurfaceWindow(&image_);
    window_ = window;
    if (QScreen* primary = QGuiApplication::primaryScreen()) window->setGeometry(primary->geometry());
    // Raised and active rather than pinned on top: a question asked while the picture shows
    // (a message box opened after it) must come up above it.
    window->showFullScreen();
    window->raise();
    window->activateWindow();
  }
  covered_ = g_showing;
  g_showing = this;
}

FullScreenSurface::~FullScreenSurface() {
  if (g_showing == this) g_showing = covered_;
  if (!window_.isNull()) {
    static_cast<SurfaceWindow*>(window_.data())->Detach();
    window_->hide();
    // Never deleted while one of its own handlers may be on the stack.
    window_->deleteLater();
  }
}

void FullScreenSurface::Present() {
  if (!window_.isNull() && window_->isVisible()) window_->repaint();
}

QWidget* FullScreenSurface::Window() const { return window_.data(); }

FullScreenSurface* FullScreenSurface::Showing() { return g_showing; }

}  // namespace hvxtest::screen
