// The monitor tester on its own: the events it raises, the colour its window shows during the
// hold, the cursor given back on every way out, pause and abort, and a colour that does not
// hold failing the test.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <stdexcept>

#include "platform/qt/qt_screen.h"
#include "runtime/error.h"
#include "testlib/testers/monitor/cmonitor.h"
#include "testlib/testers/monitor/colour_check.h"
#include "testlib/testers/monitor/gdi_colour.h"
#include "tests/testlib/monitor/screen_fixture.h"

namespace hvxtest::screen_tests {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Status;

const std::string kRed = "Monitor Test - Red Color";
const std::string kRedNotShown =
    "[CMonitor.TestMonitor] Error Code 0: The screen did not show the colour 255 on every pixel";

class MonitorTest : public ScreenTest {
 public:
  MonitorTest() { monitor->setEventSink(events); }

  bool Run(int32_t colour, std::string name, int32_t sleep) { return monitor->TestMemory(colour, name, sleep); }

  std::shared_ptr<CMonitor> monitor = std::make_shared<CMonitor>();
};

TEST_F(MonitorTest, RedShowsOverTheWholeScreenForItsTimeThenPasses) {
  int holds = 0;
  onHold = [&](screen::FullScreenSurface& surface, int32_t ms) {
    ++holds;
    EXPECT_EQ(ms, 1000);
    EXPECT_EQ(surface.Image().size(), QSize(1024, 768));
    EXPECT_FALSE(screen::FirstWrongPixel(surface.Image(), screen::ColourFromGdi(255)).has_value());
    EXPECT_EQ(screen.hideCount(), 1);  // no cursor while the colour shows
    // Announced before the colour shows.
    EXPECT_EQ(events->lines().size(), 2u);
  };
  EXPECT_TRUE(Run(255, kRed, 1000));
  EXPECT_EQ(holds, 1);
  EXPECT_EQ(events->lines(), (Lines{Status(kRed, "", "", 0), Status(kRed, "Testing value: 255", "", 0),
                                    Status(kRed, "", "", 100), Completion(kRed, TESTRES_OK)}));
  EXPECT_EQ(screen.hideCount(), 0);
  EXPECT_EQ(screen::FullScreenSurface::Showing(), nullptr);  // the desktop is back
  // One pass before the colour, for the window to come up on top, and the one poll after it.
  EXPECT_EQ(pump.processCount(), 2);
}

// What the window system gets to show: a frameless window over the whole screen, every pixel
// of it the colour.
TEST_F(MonitorTest, TheWindowsPixelsAreTheColour) {
  const QRect desktop = QGuiApplication::primaryScreen()->geometry();
  screen.resize(desktop.width(), desktop.height());
  const int32_t colours[] = {255, 65280, 16711680, 0, 0x00808080};
  for (int32_t colour : colours) {
    QImage shown;
    QWidget* window = nullptr;
    onHold = [&](screen::FullScreenSurface& surface, int32_t) {
      window = surface.Window();
      shown = Grab(surface);
    };
    EXPECT_TRUE(Run(colour, "colour", 5));
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), desktop.size());
    EXPECT_FALSE(screen::FirstWrongPixel(shown, screen::ColourFromGdi(colour)).has_value()) << colour;
  }
}

TEST_F(MonitorTest, TheWindowIsFramelessFullScreenAndWithoutCursor) {
  onHold = [&](screen::FullScreenSurface& surface, int32_t) {
    QWidget* window = surface.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  };
  EXPECT_TRUE(Run(65280, "Monitor Test - Green Color", 10));
}

// A picture that does not keep its colour over the hold (a fault put into it here) fails the
// test: the failed colour, then the error path with number 0.
TEST_F(MonitorTest, AColourThatDoesNotHoldFailsTheTest) {
  onHold = [&](screen::FullScreenSurface& surface, int32_t) { surface.Image().setPixel(600, 400, qRgb(0, 0, 0)); };
  EXPECT_FALSE(Run(255, kRed, 1000));
  const std::string failed = kRed + " error. Testing value: 255";
  EXPECT_EQ(events->lines(), (Lines{Status(kRed, "", "", 0), Status(kRed, "Testing value: 255", "", 0),
                                    Status(kRed, "", failed, -1), Comment(failed), Completion(kRed, TESTRES_ERROR),
                                    Status(kRed, "", kRedNotShown, -1)}));
  EXPECT_EQ(monitor->GetEntireErrorDescription(), kRedNotShown);
  EXPECT_EQ(screen.hideCount(), 0);
}

// A run-time error inside the colour routine fails the colour; the cursor shows again.
TEST_F(MonitorTest, AnErrorDuringTheHoldGivesTheCursorBack) {
  onHold = [&](screen::FullScreenSurface&, int32_t) { throw hvx::RuntimeError(hvx::kErrOverflow); };
  EXPECT_FALSE(Run(255, kRed, 1000));
  EXPECT_EQ(events->starting("completion|"), Lines{Completion(kRed, TESTRES_ERROR)});
  EXPECT_EQ(screen.hideCount(), 0);
  EXPECT_EQ(screen::FullScreenSurface::Showing(), nullptr);
}

TEST_F(MonitorTest, AbortDuringTheHoldEndsAborted) {
  onHold = [&](screen::FullScreenSurface&, int32_t) { monitor->AbortTest(); };
  EXPECT_TRUE(Run(255, kRed, 1000));
  EXPECT_EQ(events->lines().back(), Completion(kRed, TESTRES_ABORTED));
  EXPECT_EQ(screen.hideCount(), 0);
  // The abort stays: the next colour ends aborted too, after it has shown.
  onHold = nullptr;
  events->clear();
  EXPECT_TRUE(Run(65280, "green", 10));
  EXPECT_EQ(events->lines().back(), Completion("green", TESTRES_ABORTED));
}

// Paused during the hold: the test waits in the event loop after the colour until resumed,
// with the cursor already back.
TEST_F(MonitorTest, PauseWaitsAfterTheColourUntilResumed) {
  monitor->CreateLog(true);
  onHold = [&](screen::FullScreenSurface&, int32_t) { monitor->PauseTest(); };
  int pauseWaits = 0;
  pump.onEveryPump([&] {
    if (screen::FullScreenSurface::Showing() != nullptr) return;
    EXPECT_EQ(screen.hideCount(), 0);
    if (++pauseWaits == 3) monitor->ResumeTest();
  });
  EXPECT_TRUE(Run(255, kRed, 1000));
  EXPECT_EQ(pauseWaits, 3);  // the poll's pump, then two turns of the pause wait
  EXPECT_EQ(events->lines().back(), Completion(kRed, TESTRES_OK));
}

TEST_F(MonitorTest, AskingColourRoutineAsksAfterTheFillAndBeforeTheHold) {
  struct Case {
    hvx::platform::MessageResult answer;
    int32_t verdict;
  };
  for (const Case c : {Case{hvx::platform::MessageResult::kYes, 1}, Case{hvx::platform::MessageResult::kNo, 0}}) {
    hvx::platform::fakes::RecordingUi answers;
    hvx::platform::setUi(&answers);
    answers.answerNext(c.answer);
    size_t boxesAtHold = 0;
    onHold = [&](screen::FullScreenSurface&, int32_t) { boxesAtHold = answers.messageBoxes().size(); };
    EXPECT_EQ(monitor->VideoMemoryTest(255, 20, "Do you see red?", "Monitor"), c.verdict);
    hvx::platform::setUi(&ui);
    EXPECT_EQ(boxesAtHold, 1u);
    ASSERT_EQ(answers.messageBoxes().size(), 1u);
    EXPECT_EQ(answers.messageBoxes()[0].title, "Monitor");
    EXPECT_EQ(answers.messageBoxes()[0].text, "Do you see red?");
    EXPECT_EQ(answers.messageBoxes()[0].buttons, hvx::platform::MessageButtons::kYesNo);
    EXPECT_EQ(answers.messageBoxes()[0].icon, hvx::platform::MessageIcon::kNone);
    EXPECT_EQ(answers.messageBoxes()[0].opensOn, hvx::platform::MessageResult::kYes) << "a verdict removes nothing";
    EXPECT_EQ(screen.hideCount(), 0);
  }
  // No question: no box, and the routine passes.
  onHold = nullptr;
  EXPECT_EQ(monitor->VideoMemoryTest(255, 20), 1);
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(MonitorTest, GetInfoClearsTheRecordedError) {
  onHold = [&](screen::FullScreenSurface& surface, int32_t) { surface.Image().fill(Qt::white); };
  Run(255, kRed, 1);
  EXPECT_EQ(monitor->GetEntireErrorDescription(), kRedNotShown);
  EXPECT_TRUE(monitor->GetInfo());
  EXPECT_EQ(monitor->GetEntireErrorDescription(), "[CMonitor.] Error Code 0: ");
  EXPECT_EQ(monitor->TestResult(), TESTRES_NOTSTARTED);
}

// With the program's own screen: the cursor is blank while the colour shows and the normal
// cursor is back after every outcome.
class MonitorOnQtScreenTest : public MonitorTest {
 public:
  MonitorOnQtScreenTest() { hvx::platform::setScreen(&qtScreen); }
  ~MonitorOnQtScreenTest() override { hvx::platform::setScreen(&screen); }
  hvx::platform::qt::QtScreen qtScreen;
};

TEST_F(MonitorOnQtScreenTest, TheCursorIsRestoredOnEveryPath) {
  enum class Way { kPass, kAbort, kFault, kError };
  for (Way way : {Way::kPass, Way::kAbort, Way::kFault, Way::kError}) {
    bool blankDuringHold = false;
    onHold = [&](screen::FullScreenSurface& surface, int32_t) {
      blankDuringHold = QGuiApplication::overrideCursor() != nullptr &&
                        QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
      if (way == Way::kAbort) monitor->AbortTest();
      if (way == Way::kFault) surface.Image().setPixel(0, 0, qRgb(1, 2, 3));
      if (way == Way::kError) throw std::runtime_error("lost the display");
    };
    monitor = std::make_shared<CMonitor>();
    monitor->setEventSink(events);
    Run(255, kRed, 50);
    EXPECT_TRUE(blankDuringHold) << static_cast<int>(way);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << static_cast<int>(way);
  }
}

}  // namespace
}  // namespace hvxtest::screen_tests
