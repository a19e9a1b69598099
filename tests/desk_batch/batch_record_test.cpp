// The batch window and the test window when the record of batch logs cannot take a run's start or
// end: each says so then, with the reason in words for that moment, and the run goes on and
// writes its log; a re-write the record does not allow says why, in words of its own. The test
// window is a real one running a scripted test. Each test has a data folder, and so a record, of
// its own: the record's lock is held for seconds.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/test_engine.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "testlib/log/written_logs.h"
#include "testlib/model/enums.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_record_lock.h"
#include "tests/support/killed_batch_log_run.h"
#include "tests/support/scoped_env.h"
#include "tests/testlib/log/record_words.h"

namespace hvx::desk {
namespace {

using hvxtest::logtest::kBusyThen;
using hvxtest::logtest::rememberedRefusal;
using testing::BatchWindow;

class BatchRecord : public BatchWindow {
 protected:
  // The batch's test window, running one scripted test that passes; its end ends the log's run.
  void runTheTestWindow() {
    frmTest::Options options;
    const char* bin = std::getenv("HVX_BIN_DIR");
    options.programFolder = bin ? bin : "";
    options.sessionLogPath = (folder_ / "SessionLog.log.txt").string();
    frmTest window(options);
    auto engine = std::make_shared<testing::ScriptedEngine>();
    window.mvaroMainTest(engine);
    TestWindowEvents events(&window, false);
    engine->EventSink(&events);
    engine->then([](testing::ScriptedEngine& e) { e.completion("Main data patterns", hvxtest::TESTRES_OK); });
    window.tmStart_Timer();
    engine->EventSink(nullptr);
  }
  // The boxes shown since the `shown` first ones, as boxes() gives them.
  std::vector<std::string> boxesSince(size_t shown) const {
    const std::vector<std::string> all = boxes();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(shown, all.size())), all.end()};
  }

  testsupport::ScopedEnv data_{"HVX_DATA_DIR", (folder_ / "data").c_str()};
};

// An append run of a log the program wrote, while the record cannot take the run's start: another
// program holds the record's lock all through the run, or a file-size limit refuses the record's
// write at the start. The batch window warns before the run, with the reason in words for that
// moment, and the run goes on and writes its log. A lock still held at the end: the test window
// says so at the end in words for that moment, and a re-write from the batch window then refuses
// the log with that reason. A record that takes the end: nothing more is said, and the log is
// re-written.
TEST_F(BatchRecord, ARunTheRecordCannotTakeIsToldThenAndGoesOn) {
  enum class Hold { kLock, kFileSizeLimit };
  const std::string tooLarge = "Cannot write \"" + hvxtest::writtenLogsRecordPath() + "\": File too large";
  const struct {
    const char* what;
    Hold hold;
    std::string why;
  } cases[] = {
      {"another program holds the record's lock", Hold::kLock, kBusyThen},
      {"a file-size limit refuses the record's write at the start", Hold::kFileSizeLimit, tooLarge},
  };
  const std::string row = hvxtest::sessionLogResultLine("Memory", "OK", testing::runStart(), testing::runStart());
  auto window = open();
  userTicks(*window, "T2_1", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = (folder_ / (std::string(c.hold == Hold::kLock ? "held" : "limited") + ".txt")).string();
    ASSERT_TRUE(hvxtest::appendBatchLogLine(log, row));   // a log of the program's, as the record shows it
    const std::string before = testing::readFile(log);
    window->txtFileName()->setText(QString::fromStdString(log));
    window->rbLogRewrite(1)->setChecked(true);

    std::optional<testsupport::HeldRecordLock> held;
    std::optional<testsupport::FileSizeLimit> limit;
    if (c.hold == Hold::kLock) {
      held.emplace();
      ASSERT_TRUE(held->held());
    } else {
      limit.emplace(16);
      ASSERT_TRUE(limit->ok());
    }
    const size_t shown = ui_.messageBoxes().size();
    std::vector<std::string> beforeTheRun;
    duringRunDo_ = [&] {
      beforeTheRun = boxesSince(shown);
      limit.reset();
      runTheTestWindow();
    };
    const size_t runs = runs_.size();
    window->imgRun_Click();
    held.reset();
    duringRunDo_ = nullptr;

    ASSERT_EQ(runs_.size(), runs + 1) << "the batch did not run";
    EXPECT_EQ(runs_.back()->Tests()->Count(), 1);
    const std::string notNoted = "cannot note " + log + " in the record of batch logs: " + c.why;
    EXPECT_EQ(beforeTheRun, std::vector<std::string>{"Warning: The start of the batch log's run could not be noted (" +
                                                     notNoted +
                                                     "). The batch runs and writes its log; a later re-write of "
                                                     "this log may refuse it."});
    const std::string written = testing::readFile(log);
    EXPECT_EQ(written.rfind(before, 0), 0u);
    EXPECT_NE(written.find("Main data patterns", before.size()), std::string::npos) << written;

    const size_t afterTheRun = ui_.messageBoxes().size();
    window->rbLogRewrite(0)->setChecked(true);
    window->imgRun_Click();
    if (c.hold == Hold::kLock) {
      const std::string endNotNoted = "cannot note " + log + " in the record of batch logs: " + kBusyThen;
      EXPECT_EQ(boxesSince(shown + beforeTheRun.size()),
                (std::vector<std::string>{
                    ": The end of the batch log's run could not be noted (" + endNotNoted +
                        "). A later re-write of this log may refuse it until you empty or remove it yourself. The "
                        "tests were not affected; their results are in the test window.",
                    "Halvex: The batch log " + log + " cannot be re-written: " + rememberedRefusal(kBusyThen) +
                        ".\n\nA re-write empties only a log this program "
                        "wrote, and only while nothing else has changed it. Append to it, choose another log file "
                        "or remove this one; the batch has not been run."}));
      EXPECT_EQ(runs_.size(), runs + 1);
      EXPECT_EQ(testing::readFile(log), written);
    } else {
      EXPECT_EQ(boxesSince(afterTheRun), std::vector<std::string>{});
      EXPECT_EQ(runs_.size(), runs + 2) << "the log the record noted at the run's end was not re-written";
    }
  }
}

// What a re-write refuses without anything wrong in the log, in words of its own: the record of
// the batch logs busy (another program holds its lock all through the wait) asks only to try
// again, with no advice to remove or change the log; a log a run of this program left unfinished
// (a process that began a run, wrote a line and ended without a word) says so and what makes it
// re-writable again. The batch does not run and the log keeps every byte.
TEST_F(BatchRecord, ARefusalOfARewriteSaysWhatHappenedAndWhatToDo) {
  const std::string row = "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10\r\n";
  enum class Case { kRecordBusy, kRunLeftUnfinished };
  const struct {
    Case what;
    std::string said;
  } cases[] = {
      {Case::kRecordBusy,
       " cannot be re-written now: another program is using the record of batch logs; try again in a moment.\n\n"
       "The batch has not been run."},
      {Case::kRunLeftUnfinished,
       " cannot be re-written: the last run of this program that wrote it began and its end was never noted (the "
       "program was stopped, the computer went down, or the record of batch logs could not be written then), so it "
       "cannot vouch for what the log holds; empty or remove the file yourself to re-write it, or choose another log "
       "file.\n\nThe batch has not been run."},
  };
  auto window = open();
  userTicks(*window, "T2_1", true);
  window->rbLogRewrite(0)->setChecked(true);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.what));
    const std::string log = (folder_ / ("log-" + std::to_string(static_cast<int>(c.what)) + ".txt")).string();
    ASSERT_TRUE(hvxtest::appendBatchLogLine(log, row));
    if (c.what == Case::kRunLeftUnfinished) {
      ASSERT_TRUE(testsupport::killedBatchLogRun(log, hvxtest::BatchLogUse::kRewrite, {row}));
    }
    std::optional<testsupport::HeldRecordLock> other;
    if (c.what == Case::kRecordBusy) {
      other.emplace();
      ASSERT_TRUE(other->held());
    }
    const std::string before = testing::readFile(log);
    window->txtFileName()->setText(QString::fromStdString(log));
    window->imgRun_Click();
    expected.push_back("Halvex: The batch log " + log + c.said);
    EXPECT_EQ(testing::readFile(log), before);
  }
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(boxes(), expected);
}

}  // namespace
}  // namespace hvx::desk
