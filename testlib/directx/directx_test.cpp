#include "testlib/directx/directx_test.h"

#include <QApplication>
#include <QPainter>
#include <utility>

#include "platform/message_pump.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "runtime/numeric.h"
#include "testlib/testers/monitor/full_screen_surface.h"
#include "testlib/testers/monitor/gdi_colour.h"

namespace hvxtest {
namespace {

// The colour the back buffer is cleared to (a GDI value: a dark green with some red).
constexpr int32_t kClearColour = 60000;
// Each band of DrawShapes: 100 rows per 150 rows of screen, the shapes 25 pixels inside it.
constexpr int32_t kRowsPerBand = 150;
constexpr int32_t kBandHeight = 100;
constexpr int32_t kMargin = 25;
constexpr int32_t kBandColourStep = 20;

// The language run time's number for a call on an object that is not there.
constexpr int kErrObjectNotSet = 91;
constexpr const char* kObjectNotSetText = "Object variable or With block variable not set";

// Runs one member under its error trap: 0, or the number of the run-time error that stopped it.
template <typename Work>
int32_t Trapped(Work&& work) {
  try {
    work();
    return 0;
  } catch (...) {
    return hvx::currentErrorInfo().number;
  }
}

}  // namespace

std::string DefaultBitmapPath() { return basTests::ProgramFilePath("lake.bmp"); }

DirectXTest::DirectXTest() : DirectXTest(DefaultBitmapPath()) {}

DirectXTest::DirectXTest(std::string bitmapPath) : bitmapPath_(std::move(bitmapPath)) {}

DirectXTest::~DirectXTest() { Destroy(); }

void DirectXTest::ShowError(const hvx::ErrorInfo& error) {
  hvx::platform::ui().messageBox("", error.description, hvx::platform::MessageIcon::kNone,
                                 hvx::platform::MessageButtons::kOk);
}

int32_t DirectXTest::InitDdraw(int32_t lHwnd) {
  try {
    root_ = true;
    // The display is the window system's; without one there is nothing to take over.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
      throw hvx::RuntimeError(hvx::kErrInvalidCall, "No display: no window system is running");
    }
    display_ = true;
    hwnd_ = lHwnd;
    return 0;
  } catch (...) {
    const hvx::ErrorInfo error = hvx::currentErrorInfo();
    ShowError(error);
    return error.number;
  }
}

void DirectXTest::InitDdrawSurfaces() {
  if (!display_) throw hvx::RuntimeError(kErrObjectNotSet, kObjectNotSetText);
  auto& display = hvx::platform::screen();
  const int32_t width = display.widthPixels();
  const int32_t height = display.heightPixels();
  // A surface built again replaces the one before (its window leaves the screen).
  primary_.reset();
  back_ = QImage();
  primary_ = std::make_unique<screen::FullScreenSurface>(width, height);
  if (width > 0 && height > 0) {
    back_ = QImage(width, height, QImage::Format_RGB32);
    if (back_.isNull()) throw hvx::RuntimeError(hvx::kErrOutOfMemory);
  }
  back_.fill(screen::ColourFromGdi(kClearColour));
}

void DirectXTest::RequireSurfaces() const {
  if (!primary_) throw hvx::RuntimeError(kErrObjectNotSet, kObjectNotSetText);
}

QImage DirectXTest::LoadBitmap() const {
  QImage picture;
  if (!picture.load(QString::fromStdString(bitmapPath_))) {
    throw hvx::RuntimeError(hvx::kErrFileNotFound, "File not found: " + bitmapPath_);
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

void DirectXTest::Flip() {
  std::swap(primary_->Image(), back_);
  primary_->Present();
}

void DirectXTest::Show() {
  Flip();
  // The drawing stays on the screen; the window keeps painting through the event loop.
  hvx::platform::messagePump().wait(holdMs_);
  Flip();
}

int32_t DirectXTest::LoadBmp() {
  try {
    InitDdrawSurfaces();
    const QImage picture = LoadBitmap();
    if (!back_.isNull()) {
      // Integer halves, so the picture is centred.
      const int32_t x = hvx::idiv32(hvx::sub32(back_.width(), picture.width()), 2);
      const int32_t y = hvx::idiv32(hvx::sub32(back_.height(), picture.height()), 2);
      QPainter painter(&back_);
      painter.drawImage(x, y, picture);
    }
    Show();
    return 0;
  } catch (...) {
    const hvx::ErrorInfo error = hvx::currentErrorInfo();
    ShowError(error);
    return error.number;
  }
}

int32_t DirectXTest::StretchBmp() {
  return Trapped([&] {
    RequireSurfaces();
    QImage picture = LoadBitmap();
    if (!back_.isNull()) {
      bitmap_ = picture.scaled(back_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      QPainter painter(&back_);
      painter.drawImage(0, 0, bitmap_);
    }
    Show();
  });
}

Variant DirectXTest::FillScreen(int32_t lColor) {
  const int32_t number = Trapped([&] {
    RequireSurfaces();
    back_.fill(screen::ColourFromGdi(lColor));
    Show();
  });
  if (number == 0) return Variant(int16_t{0});
  return Variant(number);
}

int32_t DirectXTest::DrawLines() {
  return Trapped([&] {
    RequireSurfaces();
    const int32_t width = back_.width();
    const int32_t height = back_.height();
    {
      QPainter painter;
      if (!back_.isNull()) painter.begin(&back_);
      for (int32_t y = 0; y <= height; ++y) {
        // Run-time error 11 on a screen without rows.
        const int32_t blue = 255 - hvx::idiv32(hvx::mul32(y, 255), height);
        if (!painter.isActive()) continue;
        painter.setPen(screen::ColourFromGdi(screen::GdiFromChannels(0, 0, blue)));
        painter.drawLine(0, y, width, y);
      }
    }
    Show();
  });
}

int32_t DirectXTest::DrawShapes() {
  return Trapped([&] {
    RequireSurfaces();
    back_.fill(screen::ColourFromGdi(kClearColour));
    const int32_t width = back_.width();
    const int32_t bands = hvx::idiv32(back_.height(), kRowsPerBand);
    {
      QPainter painter;
      if (!back_.isNull()) painter.begin(&back_);
      for (int32_t i = 1; i <= bands && painter.isActive(); ++i) {
        const int32_t top = (i - 1) * kBandHeight + kMargin;
        const int32_t bottom = i * kBandHeight - kMargin;
        const int32_t shade = kBandColourStep * i;
        painter.setPen(Qt::NoPen);
        // Both shapes are bounded by their corners, the right and bottom edges left out.
        painter.setBrush(screen::ColourFromGdi(screen::GdiFromChannels(0, 0, shade)));
        painter.drawEllipse(QRect(QPoint(kMargin, top), QPoint(width / 2 - kMargin - 1, bottom - 1)));
        painter.setBrush(screen::ColourFromGdi(screen::GdiFromChannels(0, shade, 0)));
        painter.drawRect(QRect(QPoint(width / 2 + kMargin, top), QPoint(width - kMargin - 1, bottom - 1)));
      }
    }
    Show();
  });
}

int32_t DirectXTest::DrawText(const std::string& strText, int32_t lx, int32_t ly, int32_t lColor,
                              const std::string& /*strNameFont*/) {
  return Trapped([&] {
    RequireSurfaces();
    back_.fill(screen::ColourFromGdi(kClearColour));
    if (!back_.isNull()) {
      QPainter painter(&back_);
      painter.setPen(screen::ColourFromGdi(lColor));
      // The point given is the text's top-left corner, not its baseline.
      painter.drawText(QPoint(lx, ly + painter.fontMetrics().ascent()), QString::fromUtf8(strText));
    }
    Show();
    back_.fill(screen::ColourFromGdi(kClearColour));
  });
}

int32_t DirectXTest::DXSetPixel(int32_t lx, int32_t ly, int32_t lColor) {
  return Trapped([&] {
    RequireSurfaces();
    // A point off the screen sets nothing.
    if (back_.valid(lx, ly)) back_.setPixel(lx, ly, screen::ColourFromGdi(lColor).rgb());
    Show();
  });
}

void DirectXTest::Destroy() {
  primary_.reset();
  back_ = QImage();
  bitmap_ = QImage();
  display_ = false;
  root_ = false;
  hwnd_ = 0;
}

QImage DirectXTest::FrontSurface() const { return primary_ ? primary_->Image() : QImage(); }

}  // namespace hvxtest
