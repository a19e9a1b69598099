#pragma once
// What the screen-tester tests share: one offscreen QApplication for the program, a 1024 x 768
// screen that counts the cursor's hides and shows, a message pump whose waits take no time and
// run the test's own actions, a user interface that records its boxes, and one list of events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/fakes/fake_screen.h"
#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "testlib/testers/monitor/full_screen_surface.h"
#include "tests/support/event_log.h"

namespace hvxtest::screen_tests {

// The program's one QApplication (offscreen: the shared test main sets the platform), kept
// for the life of the process.
inline void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "screen-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

// The colour window as the window system would show it.
inline QImage Grab(screen::FullScreenSurface& surface) {
  return surface.Window() != nullptr ? surface.Window()->grab().toImage() : QImage();
}

// What the display shows while a full-screen picture is up: its window as it paints itself,
// over the fake screen's area.
inline std::optional<hvx::platform::ScreenPicture> PictureOnScreen() {
  screen::FullScreenSurface* surface = screen::FullScreenSurface::Showing();
  if (surface == nullptr) return std::nullopt;
  // Where the window and the fake screen's picture overlap: the offscreen platform's screen
  // and the fake one differ in size.
  const QImage window = Grab(*surface);
  const QImage image =
      window.copy(QRect(QPoint(0, 0), surface->Image().size()).intersected(window.rect())).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  hvx::platform::ScreenPicture picture{image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) picture.pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
  return picture;
}

class ScreenTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { EnsureApplication(); }

  ScreenTest() : screenScope_(screen), pumpScope_(pump), uiScope_(ui) {
    // A display that can be read back; tests that want another one replace this.
    screen.onReadBack = [] { return PictureOnScreen(); };
    pump.onWait([this](int32_t ms) {
      if (auto* surface = screen::FullScreenSurface::Showing(); surface != nullptr && onHold) onHold(*surface, ms);
    });
  }
  ~ScreenTest() override {
    // Windows taken off the screen are deleted by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs at every wait that happens while a full-screen picture shows (the hold).
  std::function<void(screen::FullScreenSurface&, int32_t)> onHold;

  hvx::platform::fakes::FakeScreen screen{1024, 768, 32};
  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::RecordingUi ui;
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();

 private:
  hvx::platform::fakes::ScopedScreen screenScope_;
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedUi uiScope_;
};

}  // namespace hvxtest::screen_tests
