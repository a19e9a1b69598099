// The test window driven by a scripted engine: its lines, progress bars, results, button
// states, the HTML test log, and the session log it writes while the run goes on.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/log_line_list.h"
#include "desk/testrun/reader_change_pace.h"
#include "platform/fakes/recording_ui.h"
#include "platform/qt/reader_notice.h"
#include "test_support.h"
#include "testlib/log/log_file.h"
#include "testlib/model/enums.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/listening_bridge.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tab_walk.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;
using hvx::platform::fakes::RecordingUi;

namespace {

const std::string kHead =
    "<TABLE BORDER=1 width='100%'><TR height='50px' valign='middle'><TD align='center'>Test Log</TD></TR><TR><TD><BR>";
const std::string kTail = "<BR></TD></TR></TABLE>";

std::string picture(const QToolButton* button) { return button->property("picture").toString().toStdString(); }

class TestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    log_ = folder_ / "SessionLog.log.txt";
    platform::setUi(&ui_);
    openWindow();
  }
  void TearDown() override {
    window_.reset();
    platform::setUi(nullptr);
    EndBatchLogRun();
    batchLogState() = BatchLogState{};
  }

  virtual frmTest::Options options() {
    frmTest::Options options;
    const char* bin = std::getenv("HVX_BIN_DIR");
    options.programFolder = bin ? bin : "";
    options.sessionLogPath = log_.string();
    return options;
  }

  // A fresh window with a fresh engine: a window is used for one run only.
  void openWindow() {
    if (engine_) engine_->EventSink(nullptr);
    events_.reset();
    window_.reset();
    engine_ = std::make_shared<ScriptedEngine>();
    window_ = std::make_unique<frmTest>(options());
    window_->mvaroMainTest(engine_);
    events_ = std::make_unique<TestWindowEvents>(window_.get(), true);
    engine_->EventSink(events_.get());
  }

  // Lets the scripted run happen as the window's timer would start it.
  void run() { window_->tmStart_Timer(); }

  SteppedClock clock_{runStart()};
  ScopedClock scoped_{clock_};
  RecordingUi ui_;
  std::filesystem::path folder_, log_;
  std::shared_ptr<ScriptedEngine> engine_;
  std::unique_ptr<frmTest> window_;
  std::unique_ptr<TestWindowEvents> events_;
};

TEST_F(TestWindow, StartsWaitingWithItsTimerAndButtons) {
  EXPECT_EQ(window_->windowTitle(), "Test");
  EXPECT_EQ(window_->runState(), frmTest::RunState::kWaiting);
  EXPECT_TRUE(window_->tmStart()->isActive());
  EXPECT_EQ(window_->tmStart()->interval(), 100);
  EXPECT_TRUE(window_->tmStart()->isSingleShot());
  EXPECT_TRUE(window_->imgPause()->isEnabled());
  EXPECT_EQ(window_->imgPause()->toolTip(), "Pause");
  EXPECT_EQ(picture(window_->imgPause()), "Pause.bmp");
  EXPECT_EQ(window_->imgAbort()->toolTip(), "Abort");
  EXPECT_TRUE(window_->lblRemoteWarning()->isHidden());
  EXPECT_EQ(window_->lblRemoteWarning()->text(), "This command will be sent after the current test is completed.");
  EXPECT_EQ(gfrmTest(), window_.get());
  window_.reset();
  EXPECT_TRUE(gfrmTest().isNull());   // the reference never outlives the window
}

// The state of the log list's newest line: "<current line> | selected: <n> | in view: <yes/no>".
std::string newestLineState(const LogLineList* list) {
  const int current = list->currentRow();
  const bool last = current >= 0 && current == list->count() - 1;
  const bool inView = last && list->viewport()->rect().contains(list->visualRect(current));
  return (current >= 0 ? list->text(current).toStdString() : "<none>") + " | selected: " +
         std::to_string(list->selectedRow() >= 0 ? 1 : 0) + " | in view: " + (inView ? "yes" : "no");
}

TEST_F(TestWindow, OnePassingTestShowsItsLinesInOrderAndEndsAtOneHundred) {
  engine_->then([&](ScriptedEngine& e) {
    e.status("CPU arithmetic", "Cores: 1", "", 0);
    clock_.advance(1);
    e.status("", "", "Pass 1 of 2", 50);
    e.status("", "", "Pass 2 of 2", 100);
    clock_.advance(1);
    e.completion("CPU arithmetic", hvxtest::TESTRES_OK);
    e.overall(100);
    clock_.advance(1);
  });
  run();

  const std::vector<std::string> lines = {
      "Test date: Thursday, March 7, 2024",
      "Test started at 14:05:09",
      "Pass 1 of 2",
      "Pass 2 of 2",
      "CPU arithmetic ... OK",
      "Test ended at 14:05:12",
      "Test duration: 3 seconds",
  };
  EXPECT_EQ(window_->lines(), lines);
  EXPECT_EQ(window_->testName(), "CPU arithmetic");
  EXPECT_EQ(window_->testParameters(), "Cores: 1");
  EXPECT_EQ(window_->currentProgress(), 100);
  EXPECT_EQ(window_->overallProgress(), 100);
  EXPECT_EQ(engine_->calls, std::vector<std::string>{"Execute"});
  EXPECT_EQ(readFile(log_), "  CPU arithmetic" + std::string(31, ' ') + "OK        14:05:09   14:05:11\r\n\r\n");

  std::string html = kHead;
  for (const std::string& line : lines) html += line + "<BR>";
  EXPECT_EQ(window_->mvarstrLog2HTML(), html + kTail);
  // The newest line is the current one and nothing is highlighted.
  EXPECT_EQ(window_->lstTestLog()->currentRow(), window_->lstTestLog()->count() - 1);
  EXPECT_EQ(window_->lstTestLog()->selectedRow(), -1);
  EXPECT_TRUE(ui_.messageBoxes().empty());
}

// A long run: every new line is scrolled into view as it comes, and none is highlighted.
TEST_F(TestWindow, EachNewLogLineComesIntoViewWithoutBeingSelected) {
  window_->show();
  std::vector<std::string> states, expected;
  engine_->then([&](ScriptedEngine& e) {
    for (int k = 1; k <= 40; ++k) {
      const std::string line = "Pass " + std::to_string(k) + " of 40";
      e.status("", "", line, k);
      states.push_back(newestLineState(window_->lstTestLog()));
      expected.push_back(line + " | selected: 0 | in view: yes");
    }
  });
  run();
  EXPECT_EQ(states, expected);
  // The run's closing lines too: the last one current, in view, not selected.
  EXPECT_EQ(newestLineState(window_->lstTestLog()), window_->lines().back() + " | selected: 0 | in view: yes");
  // The list is long enough that the first lines have scrolled out of view.
  const LogLineList* list = window_->lstTestLog();
  EXPECT_FALSE(list->viewport()->rect().contains(list->visualRect(0)));
}

TEST_F(TestWindow, EndingARunWithoutAnAbortFillsTheOverallBar) {
  engine_->then([](ScriptedEngine& e) { e.overall(40); });
  run();
  EXPECT_EQ(window_->overallProgress(), 100);
}

TEST_F(TestWindow, AfterAnAbortTheOverallBarKeepsItsLastValue) {
  engine_->then([](ScriptedEngine& e) {
    e.status("Memory walking ones", "", "", 0);
    e.completion("Memory walking ones", hvxtest::TESTRES_OK);
    e.overall(50);
  });
  engine_->then([&](ScriptedEngine&) { window_->imgAbort()->click(); });
  engine_->then([](ScriptedEngine& e) {
    e.completion("Memory address lines", hvxtest::TESTRES_ABORTED);
    e.overall(100 * 2 / 4);
  });
  run();
  EXPECT_EQ(window_->overallProgress(), 50);
  EXPECT_TRUE(window_->aborted());
  EXPECT_EQ(window_->lines().at(3), "Memory address lines ... Aborted");
  EXPECT_EQ(window_->lines().size(), 6u);
}

TEST_F(TestWindow, ProgressBarsAreClampedAndANegativePercentLeavesTheCurrentBarAlone) {
  window_->BeginTest();
  struct Step {
    int32_t percent;
    int expected;
  };
  const Step steps[] = {{40, 40}, {-1, 40}, {150, 100}, {-1, 100}, {0, 0}, {2147483647, 100}, {-2147483647 - 1, 100}};
  std::size_t lines = window_->lines().size();
  for (const Step& step : steps) {
    window_->TestStatusInformation("", "", "error text", step.percent);
    EXPECT_EQ(window_->currentProgress(), step.expected) << step.percent;
    EXPECT_EQ(window_->lines().size(), ++lines) << "the Log line is shown whatever the percent";
  }
  window_->SetCurrentProgress(-5);
  EXPECT_EQ(window_->currentProgress(), 0);
  const Step overall[] = {{37, 37}, {120, 100}, {-1, 0}, {100, 100}};
  for (const Step& step : overall) {
    window_->SetOverallProgress(step.percent);
    EXPECT_EQ(window_->overallProgress(), step.expected) << step.percent;
  }
}

TEST_F(TestWindow, EmptyTextsLeaveLabelsAndListAlone) {
  window_->BeginTest();
  window_->TestStatusInformation("Sound left channel", "44100 Hz", "", 10);
  window_->TestStatusInformation("", "", "", 20);
  EXPECT_EQ(window_->testName(), "Sound left channel");
  EXPECT_EQ(window_->testParameters(), "44100 Hz");
  EXPECT_EQ(window_->lines().size(), 2u);
  EXPECT_EQ(window_->currentProgress(), 20);
}

struct ResultCase {
  int32_t result;
  const char* line;          // last line of the list ("" when none is added)
  std::string sessionLog;    // what the session log receives
};

class TestWindowResults : public TestWindow, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(TestWindowResults, CompletionAddsItsLineAndWritesTheSessionLog) {
  window_->BeginTest();
  clock_.advance(7);
  window_->TestCompletion("Drive C: random seek", GetParam().result);
  const std::vector<std::string> lines = window_->lines();
  if (*GetParam().line) {
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), GetParam().line);
  } else {
    EXPECT_EQ(lines.size(), 2u);
  }
  EXPECT_EQ(readFile(log_), GetParam().sessionLog);
}

const std::string kName = "  Drive C: random seek" + std::string(45 - 20, ' ');
INSTANTIATE_TEST_SUITE_P(
    Results, TestWindowResults,
    ::testing::Values(ResultCase{hvxtest::TESTRES_ERROR, "Drive C: random seek ... Error",
                                 kName + "Failed    14:05:09   14:05:16\r\n\r\n"},
                      ResultCase{hvxtest::TESTRES_OK, "Drive C: random seek ... OK",
                                 kName + "OK        14:05:09   14:05:16\r\n\r\n"},
                      ResultCase{hvxtest::TESTRES_ABORTED, "Drive C: random seek ... Aborted",
                                 kName + "Aborted   14:05:09   14:05:16\r\n\r\n"},
                      ResultCase{hvxtest::TESTRES_OTHER, "Drive C: random seek", "      Drive C: random seek\r\n"},
                      ResultCase{hvxtest::TESTRES_TIMEOUT, "", ""}, ResultCase{hvxtest::TESTRES_SKIPPED, "", ""},
                      ResultCase{hvxtest::TESTRES_NOTSTARTED, "", ""}, ResultCase{hvxtest::TESTRES_RUNNING, "", ""},
                      ResultCase{hvxtest::TESTRES_PAUSED, "", ""}, ResultCase{99, "", ""}, ResultCase{-1, "", ""}));

TEST_F(TestWindow, PauseResumeAbortAndCloseFollowTheRun) {
  engine_->then([&](ScriptedEngine& e) {
    e.status("Video memory", "", "", 0);
    EXPECT_EQ(window_->runState(), frmTest::RunState::kRunning);
    window_->imgPause()->click();
    EXPECT_EQ(window_->runState(), frmTest::RunState::kPaused);
    EXPECT_TRUE(window_->paused());
    EXPECT_EQ(window_->imgPause()->toolTip(), "Resume");
    EXPECT_EQ(picture(window_->imgPause()), "Resume.bmp");
    EXPECT_EQ(window_->imgAbort()->toolTip(), "Abort");
  });
  engine_->then([&](ScriptedEngine&) {
    window_->imgPause()->click();
    EXPECT_EQ(window_->runState(), frmTest::RunState::kRunning);
    EXPECT_FALSE(window_->paused());
    EXPECT_EQ(window_->imgPause()->toolTip(), "Pause");
    EXPECT_EQ(picture(window_->imgPause()), "Pause.bmp");
  });
  engine_->then([&](ScriptedEngine&) {
    window_->imgAbort()->click();
    EXPECT_EQ(window_->runState(), frmTest::RunState::kAborting);
    EXPECT_FALSE(window_->imgPause()->isEnabled());
    EXPECT_EQ(window_->imgAbort()->toolTip(), "Close");
    EXPECT_EQ(picture(window_->imgAbort()), "CloseSmall.bmp");
    // A click on the disabled Pause does nothing.
    window_->imgPause_Click();
    EXPECT_FALSE(window_->paused());
  });
  engine_->then([](ScriptedEngine& e) { e.completion("Video memory", hvxtest::TESTRES_ABORTED); });
  window_->show();
  run();

  EXPECT_EQ(engine_->calls, (std::vector<std::string>{"Execute", "Pause", "Resume", "Abort"}));
  EXPECT_EQ(window_->runState(), frmTest::RunState::kEnded);
  EXPECT_FALSE(window_->imgPause()->isEnabled());
  EXPECT_EQ(window_->imgAbort()->toolTip(), "Close");
  EXPECT_TRUE(window_->isVisible()) << "the window stays open after an abort";

  window_->imgAbort()->click();   // now "Close"
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->result(), QDialog::Accepted);
  EXPECT_EQ(engine_->calls.size(), 4u) << "Close does not abort again";
}

TEST_F(TestWindow, EndedRunReadsCloseAndDisablesPause) {
  run();
  EXPECT_EQ(window_->runState(), frmTest::RunState::kEnded);
  EXPECT_FALSE(window_->imgPause()->isEnabled());
  EXPECT_EQ(window_->imgAbort()->toolTip(), "Close");
  EXPECT_EQ(picture(window_->imgAbort()), "CloseSmall.bmp");
  EXPECT_FALSE(window_->aborted());
  // A window is used for one run only.
  window_->tmStart_Timer();
  EXPECT_EQ(engine_->calls, std::vector<std::string>{"Execute"});
}

TEST_F(TestWindow, EmptyListGivesTheTableHeadAndTail) {
  window_->GetTestLog();
  EXPECT_EQ(window_->mvarstrLog2HTML(),
            "<TABLE BORDER=1 width='100%'><TR height='50px' valign='middle'><TD align='center'>Test Log</TD></TR>"
            "<TR><TD><BR><BR></TD></TR></TABLE>");
}

TEST_F(TestWindow, EveryLineIsEscapedInTheHtmlLog) {
  window_->Add2Log("<img src=x onerror=alert(1)>");
  window_->Add2Log("Tom & Jerry's \"test\"");
  window_->AddTestResult("<b>USB</b>", "OK");
  window_->AddTestResult("plain", "");
  window_->GetTestLog();
  EXPECT_EQ(window_->mvarstrLog2HTML(), kHead +
                                            "&lt;img src=x onerror=alert(1)&gt;<BR>"
                                            "Tom &amp; Jerry&#39;s &quot;test&quot;<BR>"
                                            "&lt;b&gt;USB&lt;/b&gt; ... OK<BR>"
                                            "plain<BR>" +
                                            kTail);
  // The list shows the text as it came.
  EXPECT_EQ(window_->lines().front(), "<img src=x onerror=alert(1)>");
}

TEST_F(TestWindow, SessionLogFailureNeverEndsTheRunAndIsToldOnce) {
  window_.reset();
  frmTest::Options broken = options();
  broken.sessionLogPath = (folder_ / "no such folder" / "SessionLog.log.txt").string();
  window_ = std::make_unique<frmTest>(broken);
  window_->mvaroMainTest(engine_);
  events_ = std::make_unique<TestWindowEvents>(window_.get(), true);
  engine_->EventSink(events_.get());
  engine_->then([](ScriptedEngine& e) {
    e.completion("Mouse buttons", hvxtest::TESTRES_OK);
    e.comment("a comment");
    e.completion("Mouse wheel", hvxtest::TESTRES_ERROR);
  });
  run();
  EXPECT_EQ(window_->runState(), frmTest::RunState::kEnded);
  EXPECT_EQ(window_->lines().at(2), "Mouse buttons ... OK");
  EXPECT_EQ(window_->lines().at(3), "Mouse wheel ... Error");
  ASSERT_EQ(ui_.messageBoxes().size(), 1u);
  EXPECT_NE(ui_.messageBoxes()[0].text.find("no such folder"), std::string::npos);
  EXPECT_EQ(ui_.messageBoxes()[0].icon, platform::MessageIcon::kExclamation);
}

// The batch window begins the batch log's run before the test window opens (a log refused then
// never gets a run: batch_window_test). The test window writes the run's rows into it and ends
// the log's run with its own, so the record vouches for the log and a later re-write empties
// it. A log that another program makes no log of ours midway gets no more rows, and the notice
// says that not every line could be written, since rows were, and why.
TEST_F(TestWindow, TheRunsRowsGoToTheBatchLogWhichTheRunsEndNotes) {
  const std::string row = "  Serial COM1" + std::string(34, ' ') + "OK        14:05:09   14:05:09";
  const auto batch = folder_ / "log.txt";
  batchLogState() = BatchLogState{true, true, true, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  engine_->then([](ScriptedEngine& e) { e.completion("Serial COM1", hvxtest::TESTRES_OK); });
  run();
  EXPECT_EQ(readFile(batch), row + "\r\n\r\n");
  EXPECT_TRUE(ui_.messageBoxes().empty());
  EXPECT_EQ(hvxtest::batchLogRefusal(batch.string(), hvxtest::BatchLogUse::kRewrite), std::nullopt)
      << "the record vouches for the log the run left";

  openWindow();
  batchLogState().rewrite = false;
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  const std::string letter = "Dear Ana,\n";
  engine_->then([&](ScriptedEngine& e) {
    e.completion("Serial COM1", hvxtest::TESTRES_OK);
    std::ofstream(batch, std::ios::binary | std::ios::app) << letter;
    e.completion("Serial COM1", hvxtest::TESTRES_OK);
  });
  run();
  EXPECT_EQ(readFile(batch), row + "\r\n\r\n" + row + "\r\n\r\n" + letter);
  ASSERT_EQ(ui_.messageBoxes().size(), 1u);
  const std::string notice = "Not every line could be written to the test log file (cannot write " + batch.string() +
                             ": another program wrote into it during the run, so the run's later lines were not added to "
                             "it)";
  EXPECT_EQ(ui_.messageBoxes()[0].text.rfind(notice, 0), 0u) << ui_.messageBoxes()[0].text;
  const auto refused = hvxtest::batchLogRefusal(batch.string(), hvxtest::BatchLogUse::kAppend);
  EXPECT_EQ(refused ? refused->why : "", "it is not a batch log of this program");
}

// The record of batch logs cannot take the run's end (here a folder has taken its name meanwhile):
// the log keeps the run's rows, and the window says at the end that the run's end could not be
// noted, and why.
TEST_F(TestWindow, ARunsEndTheRecordCannotTakeIsToldWithWhy) {
  const hvx::testsupport::ScopedEnv data("HVX_DATA_DIR", (folder_ / "data").c_str());
  const auto batch = folder_ / "log.txt";
  batchLogState() = BatchLogState{true, true, true, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  EXPECT_EQ(BatchLogStartNotNoted(), "");
  const std::string record = hvxtest::writtenLogsRecordPath();
  engine_->then([&](ScriptedEngine& e) {
    e.completion("Serial COM1", hvxtest::TESTRES_OK);
    std::filesystem::remove(record);
    std::filesystem::create_directory(record);
  });
  run();
  EXPECT_NE(readFile(batch).find("Serial COM1"), std::string::npos);
  ASSERT_EQ(ui_.messageBoxes().size(), 1u);
  const std::string told = ui_.messageBoxes()[0].text;
  EXPECT_EQ(told.rfind("The end of the batch log's run could not be noted (cannot note " + batch.string() +
                           " in the record of batch logs: the record of the batch logs this program wrote, " + record +
                           ", cannot be changed (",
                       0),
            0u)
      << told;
  EXPECT_NE(told.find("A later re-write of this log may refuse it"), std::string::npos) << told;
  EXPECT_EQ(ui_.messageBoxes()[0].icon, platform::MessageIcon::kExclamation);
}

// Another program writes into the log the run has just emptied, before its first row: no row of
// the run goes there, and the notice says so in the window's words, with what happened.
TEST_F(TestWindow, TheNoticeSaysAnotherProgramWroteIntoTheLogDuringTheRun) {
  const auto batch = folder_ / "log.txt";
  batchLogState() = BatchLogState{true, true, true, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  const std::string letter = "Dear Ana,\n";
  engine_->then([&](ScriptedEngine& e) {
    std::ofstream(batch, std::ios::binary | std::ios::app) << letter;
    e.completion("Serial COM1", hvxtest::TESTRES_OK);
    e.completion("Serial COM2", hvxtest::TESTRES_OK);
  });
  run();
  EXPECT_EQ(readFile(batch), letter);
  ASSERT_EQ(ui_.messageBoxes().size(), 1u);
  EXPECT_EQ(ui_.messageBoxes()[0].text,
            "The test log file could not be written (cannot write " + batch.string() +
                ": another program wrote into it during the run, so the run's lines were not added to it). "
                "The tests were not affected; their results are in the test window.");
}

// Both logs fail in one run, as on a full disk that holds the data folder and the batch log: the
// run's end tells both in one message, each with its own reason and with whether it received
// some of the run's lines; the batch log is named by its path.
TEST_F(TestWindow, BothLogsThatFailInARunAreToldEachWithItsReason) {
  const std::string letter = "Dear Ana,\n";
  const std::string tail = "The tests were not affected; their results are in the test window.";
  struct Case {
    const char* name;
    bool sessionFolderAtStart;
    // The run, given the session log's folder and the batch log.
    std::function<void(ScriptedEngine&, const std::filesystem::path&, const std::filesystem::path&)> run;
    // What is told, given the session log and the batch log.
    std::function<std::string(const std::string&, const std::string&)> told;
  };
  const Case cases[] = {
      {"the session log's folder is gone; the batch log reaches a file-size limit after a line", false,
       [](ScriptedEngine& e, const std::filesystem::path&, const std::filesystem::path& batch) {
         e.completion("Serial COM1", hvxtest::TESTRES_OK);
         const hvx::testsupport::FileSizeLimit limit(std::filesystem::file_size(batch));
         ASSERT_TRUE(limit.ok());
         e.completion("Serial COM2", hvxtest::TESTRES_OK);
       },
       [&](const std::string& session, const std::string& batch) {
         return "The session log could not be written (cannot create " + session +
                ": No such file or directory). Not every line could be written to the batch log " + batch +
                " (cannot write " + batch + ": File too large). " + tail;
       }},
      {"the session log's folder goes after a line; another program writes into the batch log first", true,
       [&](ScriptedEngine& e, const std::filesystem::path& sessionFolder, const std::filesystem::path& batch) {
         std::ofstream(batch, std::ios::binary | std::ios::app) << letter;
         e.completion("Serial COM1", hvxtest::TESTRES_OK);
         std::filesystem::remove_all(sessionFolder);
         e.completion("Serial COM2", hvxtest::TESTRES_OK);
       },
       [&](const std::string& session, const std::string& batch) {
         return "Not every line could be written to the session log (cannot create " + session +
                ": No such file or directory). The batch log " + batch + " could not be written (cannot write " +
                batch + ": another program wrote into it during the run, so the run's lines were not added to it). " +
                tail;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sessionFolder = folder_ / ("session" + std::to_string(n));
    const auto batch = folder_ / ("log" + std::to_string(n++) + ".txt");
    if (c.sessionFolderAtStart) std::filesystem::create_directory(sessionFolder);
    log_ = sessionFolder / "SessionLog.log.txt";
    openWindow();
    const size_t told = ui_.messageBoxes().size();
    batchLogState() = BatchLogState{true, true, true, batch.string()};
    ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
    engine_->then([&](ScriptedEngine& e) { c.run(e, sessionFolder, batch); });
    run();
    ASSERT_EQ(ui_.messageBoxes().size(), told + 1) << "one message at the run's end, not one a line";
    EXPECT_EQ(ui_.messageBoxes().back().text, c.told(log_.string(), batch.string()));
    EXPECT_EQ(ui_.messageBoxes().back().icon, platform::MessageIcon::kExclamation);
  }
}

// The batch log fails for two reasons in one run: a file-size limit stops the run's first row,
// the limit is lifted and the next row lands, then another program writes into the log and the
// last rows are dropped. The notice tells both reasons, once each and in that order, and does
// not deny the row that reached the log.
TEST_F(TestWindow, ALogThatFailsForTwoReasonsIsToldBoth) {
  const auto batch = folder_ / "log.txt";
  // Earlier runs left it longer than the session log, so a limit at its size stops only its rows.
  std::string earlier;
  for (int i = 0; i < 2048; ++i) earlier += "\r\n";
  std::ofstream(batch, std::ios::binary) << earlier;
  batchLogState() = BatchLogState{true, true, false, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  const std::string letter = "Dear Ana,\n";
  engine_->then([&](ScriptedEngine& e) {
    {
      const hvx::testsupport::FileSizeLimit limit(std::filesystem::file_size(batch));
      ASSERT_TRUE(limit.ok());
      e.completion("Serial COM1", hvxtest::TESTRES_OK);
    }
    e.completion("Serial COM2", hvxtest::TESTRES_OK);
    std::ofstream(batch, std::ios::binary | std::ios::app) << letter;
    e.completion("Serial COM3", hvxtest::TESTRES_OK);
    e.completion("Serial COM4", hvxtest::TESTRES_OK);
  });
  run();
  const std::string row = "  Serial COM2" + std::string(34, ' ') + "OK        14:05:09   14:05:09";
  EXPECT_EQ(readFile(batch), earlier + row + "\r\n\r\n" + letter);
  EXPECT_NE(readFile(log_).find("Serial COM4"), std::string::npos) << "the session log took every row";
  ASSERT_EQ(ui_.messageBoxes().size(), 1u);
  EXPECT_EQ(ui_.messageBoxes()[0].text,
            "Not every line could be written to the test log file (cannot write " + batch.string() +
                ": File too large; then cannot write " + batch.string() +
                ": another program wrote into it during the run, so the run's later lines were not added to it). "
                "The tests were not affected; their results are in the test window.");
}

TEST_F(TestWindow, ClosingBeforeTheRunBeginsRunsNothing) {
  window_->show();
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->tmStart()->isActive());
  EXPECT_TRUE(window_->aborted());
  EXPECT_TRUE(engine_->calls.empty());
  EXPECT_EQ(window_->mvarstrLog2HTML(), "");
}

// Escape is the frame's close: during a run it asks first; No leaves the run and the window as
// they were, Yes aborts the run. Pressed where the keyboard user is, on the log list.
TEST_F(TestWindow, EscapeDuringARunAsksFirstAndOnlyAYesAbortsIt) {
  window_->show();
  engine_->then([&](ScriptedEngine& e) {
    // The repeats of an Escape held down elsewhere (a keyboard test left by Esc) ask nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window_->lstTestLog(), &repeat);
    EXPECT_TRUE(ui_.messageBoxes().empty());
    EXPECT_TRUE(window_->isVisible());
    ui_.answerNext(platform::MessageResult::kNo);
    QTest::keyClick(window_->lstTestLog(), Qt::Key_Escape);
    ASSERT_EQ(ui_.messageBoxes().size(), 1u);
    EXPECT_EQ(ui_.messageBoxes()[0].text, frmTest::kCloseQuestion);
    EXPECT_TRUE(window_->isVisible());
    e.completion("Serial COM1", hvxtest::TESTRES_OK);
  });
  engine_->then([&](ScriptedEngine&) {
    EXPECT_EQ(engine_->calls, std::vector<std::string>{"Execute"});
    EXPECT_FALSE(window_->aborted());
    ui_.answerNext(platform::MessageResult::kYes);
    QTest::keyClick(window_->lstTestLog(), Qt::Key_Escape);
    EXPECT_EQ(ui_.messageBoxes().size(), 2u);
    EXPECT_FALSE(window_->isVisible());
  });
  run();
  EXPECT_EQ(engine_->calls, (std::vector<std::string>{"Execute", "Abort"}));
  EXPECT_TRUE(window_->aborted());
  EXPECT_EQ(window_->lines().at(2), "Serial COM1 ... OK");
}

TEST_F(TestWindow, AbortAndCloseBeforeTheRunBeginsRunNothing) {
  window_->show();
  window_->imgAbort()->click();
  EXPECT_EQ(window_->runState(), frmTest::RunState::kAborting);
  EXPECT_TRUE(window_->tmStart()->isActive()) << "an abort alone still lets the run report its tests as aborted";
  window_->imgAbort()->click();   // "Close"
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->tmStart()->isActive());
  EXPECT_EQ(engine_->calls, std::vector<std::string>{"Abort"});
}

// A remote link whose run plays a script; it records what the window asked of it.
class FakeRemote final : public IRemoteTestLink {
 public:
  bool connected() const override { return up; }
  void runRemoteTests() override {
    calls.push_back("run");
    if (script) script();
  }
  void pauseTests() override { calls.push_back("pause"); }
  void resumeTests() override { calls.push_back("resume"); }
  void abortTests(bool paused) override { calls.push_back(paused ? "abort while paused" : "abort"); }

  bool up = true;
  std::function<void()> script;
  std::vector<std::string> calls;
};

class RemoteTestWindow : public TestWindow {
 protected:
  frmTest::Options options() override {
    frmTest::Options options = TestWindow::options();
    options.remote = &remote_;
    return options;
  }
  FakeRemote remote_;
};

TEST_F(RemoteTestWindow, ARemoteRunUsesTheLinkAndShowsTheWarning) {
  remote_.script = [&] {
    window_->TestStatusInformation("Processor", "", "remote line", 10);
    window_->imgPause()->click();
    EXPECT_TRUE(window_->lblRemoteWarning()->isVisibleTo(window_.get()));
    window_->imgPause()->click();
    EXPECT_FALSE(window_->lblRemoteWarning()->isVisibleTo(window_.get()));
    window_->imgPause()->click();
    window_->imgAbort()->click();   // paused: the abort goes out at once
    window_->TestCompletion("Processor", hvxtest::TESTRES_ABORTED);
  };
  run();
  EXPECT_EQ(remote_.calls, (std::vector<std::string>{"run", "pause", "resume", "pause", "abort while paused"}));
  EXPECT_TRUE(engine_->calls.empty()) << "the local engine is not run";
  EXPECT_EQ(window_->lines().at(2), "remote line");
  EXPECT_EQ(window_->lines().at(3), "Processor ... Aborted");
  EXPECT_EQ(window_->runState(), frmTest::RunState::kEnded);
}

// The tested computer's status lines can be long (a reason that names two paths, with a folder
// name wider than the list): each is read whole in the list, wrapped to the list's width, with
// nothing to scroll sideways; a line taller than the list is scrolled through to its last line.
TEST_F(RemoteTestWindow, ALongStatusLineOfTheTestedComputerIsShownWhole) {
  const std::string data = "/home/ana/diagnostics_workbench_2024_spring_laboratory_results/.local/share/Halvex";
  const std::string line = "The start of the batch log's run on the tested computer could not be noted: cannot note " +
                           data + "/RemoteLogs/log.txt in the record of batch logs: the record of the batch logs "
                           "this program wrote, " + data + "/WrittenBatchLogs.record, cannot be changed (Read-only "
                           "file system).";
  window_->show();
  remote_.script = [&] { window_->TestStatusInformation("", "", line, -1); };
  run();
  LogLineList* list = window_->lstTestLog();
  const int item = 2;
  ASSERT_EQ(list->text(item).toStdString(), line);
  const QRect viewport = list->viewport()->rect();
  const QFontMetrics metrics(list->font());
  list->scrollToTop(item);
  QCoreApplication::processEvents();
  const QRect top = list->visualRect(item);
  EXPECT_EQ(top.top(), 0);
  EXPECT_LE(top.width(), viewport.width()) << "the line is wider than the list";
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "something to scroll sideways";
  // Tall enough for the whole text at the list's width.
  const int fewestLines = (metrics.horizontalAdvance(list->text(item)) + viewport.width() - 1) / viewport.width();
  EXPECT_GE(top.height(), fewestLines * metrics.height()) << "not room for " << fewestLines << " lines";

  // Scrolled down as far as the user can towards its end, its last line is in view, and drawn.
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(std::min(bar->maximum(), bar->value() + top.bottom() - viewport.bottom()));
  QCoreApplication::processEvents();
  const QRect bottom = list->visualRect(item);
  const QImage picture = list->viewport()->grab().toImage();
  ASSERT_TRUE(viewport.contains(QRect(bottom.left(), bottom.bottom() - metrics.height(), bottom.width(),
                                      metrics.height())))
      << "the line's end cannot be scrolled into view";
  int inked = 0;
  for (int y = bottom.bottom() - metrics.height(); y <= bottom.bottom(); ++y)
    for (int x = bottom.left(); x <= bottom.right(); ++x) inked += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(inked, 0) << "no text in the line's last line";
}

TEST_F(RemoteTestWindow, AbortWhileRunningOnlyChangesTheRunState) {
  remote_.script = [&] { window_->imgAbort()->click(); };
  run();
  EXPECT_EQ(remote_.calls, (std::vector<std::string>{"run", "abort"}));
  EXPECT_TRUE(window_->lblRemoteWarning()->isVisibleTo(window_.get()));
}

TEST_F(RemoteTestWindow, ALinkThatIsDownRunsLocally) {
  remote_.up = false;
  run();
  EXPECT_EQ(remote_.calls, std::vector<std::string>{});
  EXPECT_EQ(engine_->calls, std::vector<std::string>{"Execute"});
}

// The window from the keyboard: shown and active, its run started by the test.
class KeyboardTestWindow : public TestWindow {
 protected:
  void SetUp() override {
    TestWindow::SetUp();
    window_->tmStart()->stop();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), kActivationMs));
  }
  static constexpr int kActivationMs = 30000;
};

// The progress bars as a reader finds them in the window's accessible tree: "name: value".
std::vector<std::string> progressBars(QWidget* window) {
  std::vector<std::string> bars;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* item) {
    if (item->role() == QAccessible::ProgressBar) {
      QAccessibleValueInterface* value = item->valueInterface();
      bars.push_back(item->text(QAccessible::Name).toStdString() + ": " +
                     (value ? value->currentValue().toString().toStdString() : "?"));
    }
    for (int i = 0; i < item->childCount(); ++i)
      if (QAccessibleInterface* child = item->child(i)) walk(child);
  };
  walk(QAccessible::queryAccessibleInterface(window));
  return bars;
}

TEST_F(KeyboardTestWindow, TabReachesTheListAndEveryButtonNamedByItsCaptionAndTheBarsSayWhatTheyMeasure) {
  using Stop = testsupport::TabStop;
  engine_->then([&](ScriptedEngine& e) {
    e.status("Hard disk C: write", "", "", 30);
    e.overall(25);
    // The window opens on Pause; Tab goes on to Abort and round to the list.
    EXPECT_EQ(testsupport::walkTabStops(window_.get()),
              (std::vector<Stop>{{"imgPause", "Pause"}, {"imgAbort", "Abort"}, {"lstTestLog", "Test Log"}}));
    EXPECT_EQ(progressBars(window_.get()),
              (std::vector<std::string>{"Current test progress: 30", "Overall progress: 25"}));
  });
  run();
  // Once over, Pause is off and the other button reads Close: so a reader names it.
  EXPECT_EQ(testsupport::walkTabStops(window_.get()),
            (std::vector<Stop>{{"imgAbort", "Close"}, {"lstTestLog", "Test Log"}}));
  EXPECT_EQ(progressBars(window_.get()), (std::vector<std::string>{"Current test progress: 30", "Overall progress: 100"}));
}

// Space, Return and Enter on the focused Pause button pause and resume as its click does, and its
// name follows its caption.
TEST_F(KeyboardTestWindow, SpaceReturnAndEnterPressTheFocusedButton) {
  engine_->then([&](ScriptedEngine&) {
    // The window opens on Pause; Shift+Tab goes into the line list. Return there presses
    // nothing: no button goes down (a press by Return shows the button down at once), and the
    // window and the run go on.
    ASSERT_TRUE(window_->imgPause()->hasFocus());
    QTest::keyClick(window_->imgPause(), Qt::Key_Backtab);
    ASSERT_TRUE(window_->lstTestLog()->hasFocus());
    QTest::keyClick(window_->lstTestLog(), Qt::Key_Return);
    EXPECT_FALSE(window_->imgPause()->isDown());
    EXPECT_FALSE(window_->imgAbort()->isDown());
    EXPECT_TRUE(window_->isVisible());
    QToolButton* pause = window_->imgPause();
    ASSERT_TRUE(testsupport::tabTo(window_.get(), pause));
    std::vector<std::string> expected{"Execute"};
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(key);
      QTest::keyClick(pause, key);
      expected.push_back("Pause");
      ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.size() == expected.size(); }, kActivationMs));
      EXPECT_EQ(testsupport::readerName(pause), "Resume");
      QTest::keyClick(pause, key);
      expected.push_back("Resume");
      ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.size() == expected.size(); }, kActivationMs));
      EXPECT_EQ(testsupport::readerName(pause), "Pause");
      EXPECT_TRUE(pause->hasFocus());
    }
    EXPECT_EQ(engine_->calls, expected);
    // Return on Abort aborts as its click does, without a question.
    QTest::keyClick(pause, Qt::Key_Tab);
    ASSERT_TRUE(window_->imgAbort()->hasFocus());
    QTest::keyClick(window_->imgAbort(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.back() == "Abort"; }, kActivationMs));
    EXPECT_EQ(testsupport::readerName(window_->imgAbort()), "Close");
  });
  run();
  EXPECT_TRUE(ui_.messageBoxes().empty());
  EXPECT_TRUE(window_->isVisible()) << "the run is over; the window waits for Close";
}

// What a desktop's bridge hears told by the test window's notices, and what a screen reader that
// comes to them late says of them. A reader reads a notice's text only when it gets to the
// notice's event, often after the run's next turns, and takes an item shown again before it got
// there for a duplicate: of one item's showings it speaks the newest only, with the item's text
// as it is then.
class NoticesHeard {
 public:
  NoticesHeard() {
    shown().clear();
    barValuesTold() = 0;
  }
  // How many value changes of a progress bar the bridge heard.
  static int& barValuesTold() {
    static int count = 0;
    return count;
  }
  // Each notice's text as it was shown, in order.
  static std::vector<std::string> told() {
    std::vector<std::string> texts;
    for (const Shown& notice : shown()) texts.push_back(notice.text);
    return texts;
  }
  // The run's turns among them.
  static std::vector<std::string> turns() { return turnsOf(told()); }
  // What a reader that comes to the notices only now says of the run's turns.
  static std::vector<std::string> turnsSaidByALateReader() {
    std::vector<std::string> said;
    const std::vector<Shown>& all = shown();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const bool shownAgain = std::any_of(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end(),
                                          [&](const Shown& later) { return later.raw == all[i].raw; });
      if (shownAgain || !all[i].item) continue;
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(all[i].item);
      if (item) said.push_back(item->text(QAccessible::Name).toStdString());
    }
    return turnsOf(said);
  }
  // What the notices' bridge does with an event, for a test whose own bridge stands in front.
  static void hear(QAccessibleEvent* event) { heard(event, event->accessibleInterface()); }
  // Waits for the notices to hold `count` turns (a turn may wait a moment for the one before).
  static ::testing::AssertionResult waitForTurns(std::size_t count) {
    if (QTest::qWaitFor([&] { return turns().size() >= count; }, 10000)) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& text : told()) all += "[" + text + "] ";
    return ::testing::AssertionFailure() << "told: " << all;
  }

 private:
  struct Shown {
    QPointer<QObject> item;
    const QObject* raw;
    std::string text;
  };
  static std::vector<Shown>& shown() {
    static std::vector<Shown> notices;
    return notices;
  }
  static std::vector<std::string> turnsOf(const std::vector<std::string>& texts) {
    std::vector<std::string> turns;
    for (const std::string& text : texts)
      if (text.rfind("Tests ", 0) == 0) turns.push_back(text);
    return turns;
  }
  static void heard(QAccessibleEvent* event, QAccessibleInterface* item) {
    if (event->type() == QAccessible::ValueChanged && item != nullptr && item->role() == QAccessible::ProgressBar)
      ++barValuesTold();
    if (event->type() != QAccessible::ObjectShow || item == nullptr || item->role() != QAccessible::Notification)
      return;
    shown().push_back({event->object(), event->object(), item->text(QAccessible::Name).toStdString()});
  }
  hvx::testing::ListeningBridge bridge_{&heard};
};

// Lines by the hundred, as a long run gives them.
void manyLines(ScriptedEngine& e, int count) {
  for (int i = 0; i < count; ++i) e.status("Memory pattern test", "", "Block " + std::to_string(i) + " checked", i % 100);
}

// The run's start, a pause, a resume and the end are told once each, unasked, with what the window
// shows; the lines that come between are not told.
TEST_F(KeyboardTestWindow, TheRunsStartPauseResumeAndEndAreEachToldOnce) {
  NoticesHeard notices;
  QToolButton* pause = window_->imgPause();
  engine_->then([&](ScriptedEngine& e) {
    manyLines(e, 300);
    ASSERT_TRUE(testsupport::tabTo(window_.get(), pause));
    QTest::keyClick(pause, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.back() == "Pause"; }, kActivationMs));
    ASSERT_TRUE(NoticesHeard::waitForTurns(2));
    QTest::keyClick(pause, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.back() == "Resume"; }, kActivationMs));
    ASSERT_TRUE(NoticesHeard::waitForTurns(3));
    manyLines(e, 300);
    clock_.advance(75);
  });
  run();
  ASSERT_TRUE(NoticesHeard::waitForTurns(4));
  const std::vector<std::string> turns{"Tests started at 14:05:09.", "Tests paused. Resume continues them.",
                                       "Tests resumed.",
                                       "Tests ended at 14:06:24 after 75 seconds. Close closes the window."};
  EXPECT_EQ(NoticesHeard::turns(), turns);
  EXPECT_EQ(NoticesHeard::turnsSaidByALateReader(), turns);
}

// A run that ends a moment after it began tells both, each once and whole, to a reader that comes
// to the notices only after the end (as a screen reader busy with the window that just opened
// does); the end waits until the start has had its time.
TEST_F(KeyboardTestWindow, ARunThatEndsAtOnceTellsItsStartAndItsEnd) {
  NoticesHeard notices;
  run();
  ASSERT_TRUE(NoticesHeard::waitForTurns(2));
  const std::vector<std::string> turns{"Tests started at 14:05:09.",
                                       "Tests ended at 14:05:09 after 0 seconds. Close closes the window."};
  EXPECT_EQ(NoticesHeard::turns(), turns);
  EXPECT_EQ(NoticesHeard::turnsSaidByALateReader(), turns);
  EXPECT_EQ(window_->readerNotice()->shownText().toStdString(), turns.back()) << "a review finds the last";
}

// The test that now runs is told as it changes, by its name, at most about once a second however
// fast the names change, and the last one is told; every so often the bars' values are told in the
// window's words with the test's name, each bar by its name. The bridge hears none of the bars' value changes: a reader
// tells those by the bar's number ("Progress bar 1. 38 percent."), not by its name.
TEST_F(KeyboardTestWindow, TheCurrentTestAndTheBarsAreToldByTheirNames) {
  NoticesHeard notices;
  // The stand-in bridge came after the window: a paced label put anew puts the pacer in front of
  // it again, as it stands in front of a desktop's bridge.
  paceReaderChanges(window_->findChild<QObject*>("lblTestDescription0"));
  const auto toldWith = [](const std::string& text) {
    const std::vector<std::string> told = NoticesHeard::told();
    return std::count(told.begin(), told.end(), text);
  };
  QElapsedTimer flood;
  engine_->then([&](ScriptedEngine& e) {
    flood.start();
    for (int i = 0; i < 3000; ++i) {
      e.status("Test " + std::to_string(i) + " (Core 1)", "", "Test " + std::to_string(i) + " ... OK", i % 100);
      if (i % 20 == 0) QCoreApplication::processEvents();
    }
    e.status("Test SSSE3 operations (Core 8)", "", "", 57);
    e.overall(38);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toldWith("Test SSSE3 operations (Core 8).") > 0; }, 10000));
    window_->findChild<QTimer*>("progressTold")->setInterval(1);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return toldWith("Test SSSE3 operations (Core 8). Current test progress 57 percent. Overall progress 38 percent.") > 0;
    }, 10000));
  });
  run();
  const qint64 seconds = flood.elapsed() / 1000;
  const std::vector<std::string> told = NoticesHeard::told();
  const auto names = std::count_if(told.begin(), told.end(), [](const std::string& text) {
    return text.rfind("Test ", 0) == 0;
  });
  EXPECT_GE(names, 1);
  EXPECT_LE(names, seconds + 2) << "names told in " << seconds << " s";
  EXPECT_EQ(toldWith("Test SSSE3 operations (Core 8)."), 1);
  EXPECT_EQ(NoticesHeard::barValuesTold(), 0);
  ASSERT_TRUE(NoticesHeard::waitForTurns(2));
  EXPECT_EQ(NoticesHeard::turns().back(), "Tests ended at 14:05:09 after 0 seconds. Close closes the window.");
}

// A run at full speed, thousands of lines: the window tells a reader that it opened on Pause, never
// that the focus is in the line list (a reader that comes to a list counts every line, asking the
// program for each, and tells nothing else until it is done), and its start and end once each,
// the end last.
TEST_F(TestWindow, AFloodOfLinesLeavesAReaderFreeToTellTheRunsEnd) {
  NoticesHeard notices;
  static std::vector<const QObject*> focused;
  focused.clear();
  hvx::testing::ListeningBridge focus([](QAccessibleEvent* event, QAccessibleInterface*) {
    if (event->type() == QAccessible::Focus) focused.push_back(event->object());
    NoticesHeard::hear(event);
  });
  window_->tmStart()->stop();
  engine_->then([&](ScriptedEngine& e) {
    for (int i = 0; i < 3000; ++i) {
      e.status("Linear Seek on Drive C", "", "Linear Seek on Drive C ... OK", i % 100);
      if (i % 50 == 0) QCoreApplication::processEvents();
    }
  });
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 30000));
  run();
  ASSERT_TRUE(NoticesHeard::waitForTurns(2));
  ASSERT_FALSE(focused.empty());
  EXPECT_EQ(focused.front(), window_->imgPause());
  EXPECT_EQ(std::count(focused.begin(), focused.end(), window_->lstTestLog()), 0);
  EXPECT_EQ(NoticesHeard::turns(),
            (std::vector<std::string>{"Tests started at 14:05:09.",
                                      "Tests ended at 14:05:09 after 0 seconds. Close closes the window."}));
  EXPECT_EQ(NoticesHeard::told().back(), NoticesHeard::turns().back());
}

// An abort is told as the buttons show it, and the run's end after it.
TEST_F(KeyboardTestWindow, AnAbortIsToldAndTheEndAfterIt) {
  NoticesHeard notices;
  engine_->then([&](ScriptedEngine& e) {
    manyLines(e, 50);
    ASSERT_TRUE(testsupport::tabTo(window_.get(), window_->imgAbort()));
    QTest::keyClick(window_->imgAbort(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->calls.back() == "Abort"; }, kActivationMs));
  });
  run();
  // The abort answers a key: told at once; the end a moment after it waits until it was heard.
  ASSERT_TRUE(NoticesHeard::waitForTurns(3));
  const std::vector<std::string> turns{"Tests started at 14:05:09.", "Tests aborting. The Abort button now reads Close.",
                                       "Tests ended at 14:05:09 after 0 seconds. Close closes the window."};
  EXPECT_EQ(NoticesHeard::turns(), turns);
  EXPECT_EQ(NoticesHeard::turnsSaidByALateReader(), turns);
}

// In a remote run a pause and an abort wait for the tested computer: the warning the window shows
// with them is told with them; a resume hides it and is told alone.
TEST_F(RemoteTestWindow, APauseAndAnAbortAreToldWithTheWarningTheWindowShows) {
  NoticesHeard notices;
  window_->tmStart()->stop();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  remote_.script = [&] {
    window_->imgPause()->click();
    window_->imgPause()->click();
    window_->imgAbort()->click();
  };
  run();
  const std::string warning = frmTest::kRemoteWarning;
  // Each click is answered at once; the end, a moment after the abort, waits until it was heard.
  ASSERT_TRUE(NoticesHeard::waitForTurns(5));
  EXPECT_EQ(NoticesHeard::turns(),
            (std::vector<std::string>{"Tests started at 14:05:09.", "Tests paused. Resume continues them. " + warning,
                                      "Tests resumed.", "Tests aborting. The Abort button now reads Close. " + warning,
                                      "Tests ended at 14:05:09 after 0 seconds. Close closes the window."}));
}

}  // namespace
