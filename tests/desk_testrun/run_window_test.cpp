// A run as a starter makes it: the window shown modally, started by its timer, the engine's
// events forwarded, the HTML log handed back after the window has closed, and the window
// destroyed only once the run has unwound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "desk/testrun/log_line_list.h"
#include "desk/testrun/run_test_window.h"
#include "platform/fakes/recording_ui.h"
#include "test_support.h"
#include "testlib/model/enums.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;

namespace {

void deleteLaterObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Plays the user who closes the window once the run has ended (by default a click on Close);
// notes the overall bar then. A window still open long after that (the way tried did not close
// it) is closed by a click, so the test fails instead of waiting for ever.
class CloseWhenEnded {
 public:
  using Close = std::function<void(frmTest&)>;
  static constexpr int kGiveUpMs = 30000;

  explicit CloseWhenEnded(Close close = [](frmTest& window) { window.imgAbort()->click(); }) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, close] {
      frmTest* window = gfrmTest();
      if (window == nullptr || window->runState() != frmTest::RunState::kEnded || !window->isVisible()) return;
      if (!since_.isValid()) {
        since_.start();
        overallAtEnd = window->overallProgress();
        close(*window);   // a key may act a moment later (Return animates the press)
      } else if (since_.hasExpired(kGiveUpMs)) {
        hadToClick = true;
        window->imgAbort()->click();
      }
    });
    timer_.start();
  }
  int overallAtEnd = -1;
  bool hadToClick = false;   // the window stayed open after the user's way to close it

 private:
  QTimer timer_;
  QElapsedTimer since_;
};

class RunWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    options_.window.sessionLogPath = (folder_ / "SessionLog.log.txt").string();
    platform::setUi(&ui_);
  }
  void TearDown() override {
    deleteLaterObjects();
    platform::setUi(nullptr);
  }
  std::string sessionLog() const { return readFile(folder_ / "SessionLog.log.txt"); }

  SteppedClock clock_{runStart()};
  ScopedClock scoped_{clock_};
  platform::fakes::RecordingUi ui_;
  std::filesystem::path folder_;
  TestRunOptions options_;
};

TEST_F(RunWindow, RunsTheQueuedTestsModallyAndHandsBackTheLog) {
  auto engine = std::make_shared<ScriptedEngine>();
  engine->then([](ScriptedEngine& e) {
    EXPECT_TRUE(gfrmTest()->isVisible());
    EXPECT_TRUE(gfrmTest()->isModal());
    e.status("Keyboard", "", "Press every key", 0);
    e.completion("Keyboard", hvxtest::TESTRES_OK);
    e.comment("Key F12 was not pressed");
    e.overall(100);
  });
  CloseWhenEnded user;
  options_.forwardLogComment = true;
  const std::string html = RunTestWindow(nullptr, engine, options_);

  EXPECT_EQ(engine->calls, std::vector<std::string>{"Execute"});
  EXPECT_EQ(engine->sink(), nullptr) << "the forwarding ends with the window";
  EXPECT_EQ(user.overallAtEnd, 100);
  EXPECT_EQ(html,
            "<TABLE BORDER=1 width='100%'><TR height='50px' valign='middle'><TD align='center'>Test Log</TD></TR>"
            "<TR><TD><BR>Test date: Thursday, March 7, 2024<BR>Test started at 14:05:09<BR>Press every key<BR>"
            "Keyboard ... OK<BR>Test ended at 14:05:09<BR>Test duration: 0 seconds<BR><BR></TD></TR></TABLE>");
  EXPECT_EQ(sessionLog(), "  Keyboard" + std::string(37, ' ') +
                              "OK        14:05:09   14:05:09\r\n\r\n      Key F12 was not pressed\r\n");
  ASSERT_FALSE(gfrmTest().isNull()) << "deleted later, not while its run was on the stack";
  deleteLaterObjects();
  EXPECT_TRUE(gfrmTest().isNull());
}

TEST_F(RunWindow, OnlyTheMainWindowsRunsWriteTheEnginesComments) {
  auto engine = std::make_shared<ScriptedEngine>();
  engine->then([](ScriptedEngine& e) { e.comment("from the engine"); });
  CloseWhenEnded user;
  options_.forwardLogComment = false;
  RunTestWindow(nullptr, engine, options_);
  EXPECT_EQ(sessionLog(), "");
}

// The ways a user closes the window during a run: its frame's close button, and Escape where the
// keyboard user is (the log list, the Pause button). Each asks first, as the frame's close does.
struct CloseDuringRun {
  const char* how;
  std::function<void(frmTest&)> close;
  friend void PrintTo(const CloseDuringRun& way, std::ostream* out) { *out << way.how; }
};

class RunWindowClose : public RunWindow, public ::testing::WithParamInterface<CloseDuringRun> {};

TEST_P(RunWindowClose, ClosingDuringARunAsksThenAbortsItAndTheWindowOutlivesTheRun) {
  const auto& close = GetParam().close;
  auto engine = std::make_shared<ScriptedEngine>();
  QPointer<frmTest> seen;
  engine->then([&](ScriptedEngine& e) {
    seen = gfrmTest();
    e.status("Hard disk C: write", "", "", 30);
    e.overall(25);
    clock_.advance(2);
  });
  engine->then([&](ScriptedEngine&) {
    // The frame's close button asks first; No leaves the run and the window as they were.
    ui_.answerNext(platform::MessageResult::kNo);
    close(*seen);
    EXPECT_TRUE(seen->isVisible());
    EXPECT_EQ(engine->calls.back(), "Execute");
    ASSERT_EQ(ui_.messageBoxes().size(), 1u);
    EXPECT_EQ(ui_.messageBoxes()[0].text, frmTest::kCloseQuestion);
    EXPECT_EQ(ui_.messageBoxes()[0].buttons, platform::MessageButtons::kYesNo);
    // Aborting removes nothing: the question keeps Yes as its default.
    EXPECT_EQ(ui_.messageBoxes()[0].opensOn, platform::MessageResult::kYes);
    ui_.answerNext(platform::MessageResult::kYes);
    close(*seen);
    EXPECT_FALSE(seen->isVisible()) << "the window disappears at once";
    EXPECT_EQ(engine->calls.back(), "Abort");
  });
  engine->then([&](ScriptedEngine& e) {
    // The run winds down after the close: its reports still arrive and are logged.
    ASSERT_FALSE(seen.isNull());
    EXPECT_FALSE(seen->isVisible());
    e.completion("Hard disk C: write", hvxtest::TESTRES_ABORTED);
    e.completion("Hard disk C: seek", hvxtest::TESTRES_ABORTED);
    e.overall(100);
  });
  CloseWhenEnded rescue([](frmTest&) {});   // closes only a window the way tried left open
  const std::string html = RunTestWindow(nullptr, engine, options_);

  EXPECT_FALSE(rescue.hadToClick) << "the window stayed open";
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"Execute", "Abort"}));
  EXPECT_NE(html.find("Hard disk C: seek ... Aborted<BR>Test ended at 14:05:11<BR>Test duration: 2 seconds<BR>"),
            std::string::npos)
      << html;
  ASSERT_FALSE(seen.isNull());
  EXPECT_EQ(seen->runState(), frmTest::RunState::kEnded);
  EXPECT_EQ(seen->overallProgress(), 100) << "the engine's own report still moves the bar";
  EXPECT_NE(sessionLog().find("Hard disk C: seek"), std::string::npos);
  deleteLaterObjects();
  EXPECT_TRUE(seen.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RunWindowClose,
    ::testing::Values(CloseDuringRun{"Frame", [](frmTest& window) { window.close(); }},
                      CloseDuringRun{"EscapeOnTheList",
                                     [](frmTest& window) { QTest::keyClick(window.lstTestLog(), Qt::Key_Escape); }},
                      CloseDuringRun{"EscapeOnPause",
                                     [](frmTest& window) { QTest::keyClick(window.imgPause(), Qt::Key_Escape); }}),
    [](const ::testing::TestParamInfo<CloseDuringRun>& info) { return std::string(info.param.how); });

// Once the run is over, each way to close ends the modal run at once, without a question: a click
// on Close, Escape on the list or on Close, and Return, Enter or Space on the focused Close.
TEST_F(RunWindow, AfterTheRunEachWayToCloseEndsItWithoutAQuestion) {
  const auto key = [](Qt::Key pressed, bool onList) {
    return [pressed, onList](frmTest& window) {
      QWidget* target = onList ? static_cast<QWidget*>(window.lstTestLog()) : window.imgAbort();
      target->setFocus(Qt::TabFocusReason);
      QTest::keyClick(target, pressed);
    };
  };
  const std::pair<const char*, CloseWhenEnded::Close> ways[] = {
      {"click", [](frmTest& window) { window.imgAbort()->click(); }},
      {"Escape on the list", key(Qt::Key_Escape, true)},
      {"Escape on Close", key(Qt::Key_Escape, false)},
      {"Return on Close", key(Qt::Key_Return, false)},
      {"Enter on Close", key(Qt::Key_Enter, false)},
      {"Space on Close", key(Qt::Key_Space, false)},
  };
  for (const auto& [how, close] : ways) {
    SCOPED_TRACE(how);
    auto engine = std::make_shared<ScriptedEngine>();
    engine->then([](ScriptedEngine& e) { e.completion("Keyboard", hvxtest::TESTRES_OK); });
    CloseWhenEnded user(close);
    const std::string html = RunTestWindow(nullptr, engine, options_);
    EXPECT_FALSE(user.hadToClick) << "the window stayed open";
    EXPECT_NE(html.find("Keyboard ... OK"), std::string::npos) << html;
    EXPECT_EQ(engine->calls, std::vector<std::string>{"Execute"});
    EXPECT_TRUE(ui_.messageBoxes().empty());
    deleteLaterObjects();
  }
}

TEST_F(RunWindow, TheEngineOfTheTestLibraryRunsInTheWindow) {
  auto engine = hvxtest::CTestMain::Create();
  CloseWhenEnded user;
  const std::string html = RunTestWindow(nullptr, engine, options_);
  EXPECT_EQ(user.overallAtEnd, 100);
  EXPECT_NE(html.find("<BR>Test started at 14:05:09<BR>Test ended at 14:05:09<BR>Test duration: 0 seconds<BR>"),
            std::string::npos)
      << html;
}

}  // namespace
