#include "testlib/testers/monitor/full_screen_surface.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/message_pump.h"
#include "platform/qt/on_top_window.h"
#include "platform/screen.h"
#include "runtime/error.h"

namespace hvxtest::screen {
namespace {

FullScreenSurface* g_showing = nullptr;

// How long a new surface is given to come up on top of the others: rounds of the event loop
// and the time of each (the window manager maps and stacks it in its own time).
constexpr int kOnTopRounds = 100;
constexpr int32_t kOnTopRoundMs = 20;

// Paints the surface's picture at the top-left corner, black where the picture does not reach.
class SurfaceWindow final : public QWidget {
 public:
  explicit SurfaceWindow(const QImage* picture)
      : QWidget(hvx::platform::qt::onTopOwner(), hvx::platform::qt::onTopFlags(Qt::FramelessWindowHint)),
        picture_(picture) {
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
    // Owned by the window the user works in (the modal test window) and kept on top, so the
    // window manager stacks it above every window of the program for as long as it shows.
    hvx::platform::qt::showOnTop(*window, /*fullScreen=*/true);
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

std::optional<bool> FullScreenSurface::OnTop() const {
  if (window_.isNull()) return std::nullopt;
  if (!window_->isVisible()) return false;
  // The window system answers for the rest: mapped, viewable, and above every other window.
  return hvx::platform::screen().windowOnTop(static_cast<uint64_t>(window_->winId()));
}

std::optional<bool> FullScreenSurface::WaitUntilOnTop() {
  auto& pump = hvx::platform::messagePump();
  pump.processEvents();
  std::optional<bool> onTop = OnTop();
  // Only a window that is not on top yet is worth waiting for; a display that cannot tell
  // will not tell later either.
  for (int round = 0; round < kOnTopRounds && onTop == false; ++round) {
    pump.wait(kOnTopRoundMs);
    onTop = OnTop();
  }
  return onTop;
}

FullScreenSurface* FullScreenSurface::Showing() { return g_showing; }

}  // namespace hvxtest::screen
