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

class ScreenTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { EnsureApplication(); }

  ScreenTest() : screenScope_(screen), pumpScope_(pump), uiScope_(ui) {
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

// The colour window as the window system would show it.
inline QImage Grab(screen::FullScreenSurface& surface) {
  return surface.Window() != nullptr ? surface.Window()->grab().toImage() : QImage();
}

}  // namespace hvxtest::screen_tests
