// What a line of the test window costs as its list grows: a night's batch adds tens of thousands
// of lines, and an abort reports every test still queued at once. The list's work is counted as
// the lines it lays out (to measure or to draw them); a line must not lay out again the lines
// that came before it. What a line takes in time is in bench/test_window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/log_line_list.h"
#include "platform/fakes/recording_ui.h"
#include "test_support.h"
#include "testlib/engine/test_main.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;
using hvx::platform::fakes::RecordingUi;

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

class TestWindowLineCost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::setUi(&ui_);
    frmTest::Options options;
    options.sessionLogPath = (folder_ / "SessionLog.log.txt").string();
    window_ = std::make_unique<frmTest>(options);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    platform::setUi(nullptr);
    EndBatchLogRun();
    batchLogState() = BatchLogState{};
  }

  int64_t laidOut() const { return window_->lstTestLog()->linesLaidOut(); }

  SteppedClock clock_{runStart()};
  ScopedClock scoped_{clock_};
  RecordingUi ui_;
  std::filesystem::path folder_;
  std::unique_ptr<frmTest> window_;
};

// With thousands of lines in the list, one more line is laid out once to be measured, and the
// paint that follows lays out only the lines in view.
TEST_F(TestWindowLineCost, ANewLineLaysOutOnlyItselfAndTheLinesInView) {
  window_->tmStart()->stop();
  for (int k = 1; k <= 2000; ++k) window_->Add2Log("Pass " + std::to_string(k) + " of 2000");
  QCoreApplication::processEvents();
  const int64_t before = laidOut();
  window_->Add2Log("Processor: 32-bit registers ... OK");
  QCoreApplication::processEvents();
  const LogLineList* list = window_->lstTestLog();
  const int64_t inView = list->viewport()->height() / list->fontMetrics().height() + 1;
  EXPECT_LE(laidOut() - before, 1 + inView) << "lines laid out for one new line, with 2000 before it";
}

// An abort with 2,000 tests still queued in the test library's engine: each one's "Aborted" line
// reaches the list, the session log and the batch log, and no line lays out those before it.
TEST_F(TestWindowLineCost, AnAbortWithThousandsOfQueuedTestsGivesEachItsLineAtTheCostOfOne) {
  constexpr int kQueued = 2000;
  const auto batch = folder_ / "batch.log.txt";
  batchLogState() = BatchLogState{true, true, true, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  auto engine = hvxtest::CTestMain::Create();
  for (int i = 0; i < kQueued; ++i) engine->AddUSBTest(1);
  TestWindowEvents events(window_.get(), true);
  engine->EventSink(&events);
  window_->mvaroMainTest(testMainEngine(engine));
  window_->imgAbort()->click();
  const int64_t before = laidOut();

  window_->tmStart_Timer();
  engine->EventSink(nullptr);

  EXPECT_EQ(window_->runState(), frmTest::RunState::kEnded);
  const std::string name = "USB Port - External Removable";
  size_t aborted = 0;
  for (const std::string& line : window_->lines()) aborted += line == name + " ... Aborted" ? 1 : 0;
  EXPECT_EQ(aborted, kQueued);
  EXPECT_EQ(window_->lines().size(), kQueued + 4u) << "the date, start, end and duration lines besides";
  const std::string row = "  " + name + std::string(45 - name.size(), ' ') + "Aborted   14:05:09   14:05:09\r\n\r\n";
  EXPECT_EQ(occurrences(readFile(folder_ / "SessionLog.log.txt"), row), kQueued);
  EXPECT_EQ(occurrences(readFile(batch), row), kQueued);
  EXPECT_TRUE(ui_.messageBoxes().empty());
  // Each line measured once as it comes, the end's paint besides.
  EXPECT_LE(laidOut() - before, kQueued + 100) << "lines laid out for " << kQueued << " aborted tests";
}

}  // namespace
