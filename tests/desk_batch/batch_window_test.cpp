// The batch window: its tree and options when it opens, ticking, save and load through batch
// files, the process-wide batch-log values, and the run's queue on the local and the remote
// route. The test window is replaced by a recording one; the whole run is in batch_e2e_test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/batch_log.h"
#include "desk/testrun/pickers/frm_log.h"
#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "testlib/log/log_file.h"
#include "testlib/log/written_logs.h"
#include "tests/desk_batch/batch_window_fixture.h"
#include "tests/desk_batch/box_texts.h"
#include "tests/desk_batch/modal_box_ui.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/support/held_record_lock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tab_walk.h"
#include "tests/testlib/log/record_words.h"
#include "tests/desk_testrun/test_support.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

using testing::BatchWindow;
using testing::FakeMachine;
using testing::RecordingBuilder;
using hvxtest::logtest::kChangedSince;

TEST_F(BatchWindow, ANewBatchShowsTheWholeTreeUntickedWithTheDefaultOptions) {
  auto window = open();
  EXPECT_EQ(window->tvTests()->topLevelItemCount(), 1);
  int nodes = 0;
  for (QTreeWidgetItemIterator it(window->tvTests()); *it; ++it, ++nodes) {
    EXPECT_EQ((*it)->checkState(0), Qt::Unchecked);
    if ((*it)->childCount() > 0) EXPECT_TRUE((*it)->isExpanded());
  }
  EXPECT_EQ(nodes, 73);
  EXPECT_EQ(window->txtNoOfPasses()->text(), "1");
  EXPECT_TRUE(window->chkSaveLogToFile()->isChecked());
  EXPECT_EQ(window->txtFileName()->text(), "log.txt");
  EXPECT_TRUE(window->rbLogRewrite(0)->isChecked());
  EXPECT_EQ(window->batchTestFile().Version(), "3.5.3");
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(batchLogState().open);
}

TEST_F(BatchWindow, MachineWithoutAdaptersOrSecondCoreHasFewerNodes) {
  machine_.cardNames.clear();
  machine_.cardTypes.clear();
  machine_.cores = 1;
  machine_.supports64 = false;
  auto window = open();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Halvex: An error has occured while search for net cards"});
  EXPECT_EQ(window->node("T12")->childCount(), 0);
  EXPECT_EQ(window->node("T1_4194304"), nullptr);
  EXPECT_EQ(window->node("T1_1048576"), nullptr);
}

// The Network tests are offered for the adapters a batch tests, as on the Tests tab: not for a
// machine whose only adapters are loopback or virtual ones.
TEST_F(BatchWindow, NetworkTestsAreOfferedOnlyForAdaptersABatchTests) {
  class Adapters : public FakeMachine {
   public:
    bool IsNetCardListed(int32_t index) override { return listed.count(index) != 0; }
    std::set<int32_t> listed;
  } adapters;
  adapters.cardNames = {"lo", "ifb0", "veth1"};
  adapters.cardTypes = {kNetCardLoopback, kNetCardEthernet, kNetCardEthernet};
  const struct {
    std::set<int32_t> listed;
    int tests;
  } cases[] = {{{}, 0}, {{0}, 0}, {{2}, 3}};   // none listed; only loopback "listed"; a device of its own
  for (const auto& c : cases) {
    adapters.listed = c.listed;
    frmBatchFile::Services s = services();
    s.hardware = &adapters;
    frmBatchFile window(s);
    window.Form_Load();
    EXPECT_EQ(window.node("T12")->childCount(), c.tests);
  }
  EXPECT_TRUE(boxes().empty()) << boxes().front();   // adapters were found: no error to tell
}

TEST_F(BatchWindow, TickingANodeTicksItsDescendantsOnly) {
  auto window = open();
  userTicks(*window, "T1", true);
  EXPECT_EQ(window->tickedKeys().size(), 13u);
  userTicks(*window, "T1_2", false);
  EXPECT_EQ(window->node("T1")->checkState(0), Qt::Checked);   // nothing upwards
  EXPECT_EQ(window->node("T0")->checkState(0), Qt::Unchecked);
  userTicks(*window, "T0", true);
  EXPECT_EQ(window->tickedKeys().size(), 73u);
  userTicks(*window, "T0", false);
  EXPECT_TRUE(window->tickedKeys().empty());
}

TEST_F(BatchWindow, SaveAndLoadRoundTripThroughTheWindows) {
  auto window = open();
  userTicks(*window, "T2", true);
  userTicks(*window, "T4_32", true);
  window->txtNoOfPasses()->setText("12");
  window->rbLogRewrite(1)->setChecked(true);
  window->txtFileName()->setText("/tmp/bätch & log.txt");
  chosen_ = (folder_ / "mine.bt").string();
  window->imgSave_Click();   // a new batch asks for its name
  EXPECT_EQ(window->BatchFile(), chosen_);
  ASSERT_EQ(dialogs_, std::vector<frmBatchFile::FileDialog>{frmBatchFile::FileDialog::kSaveBatch});
  window->imgSave_Click();   // now it has one
  EXPECT_EQ(dialogs_.size(), 1u);

  auto reopened = open(chosen_);
  EXPECT_TRUE(boxes().empty()) << boxes().front();
  EXPECT_EQ(reopened->tickedKeys(), window->tickedKeys());
  EXPECT_EQ(reopened->txtNoOfPasses()->text(), "12");
  EXPECT_TRUE(reopened->rbLogRewrite(1)->isChecked());   // append: one choice is always selected
  EXPECT_FALSE(reopened->rbLogRewrite(0)->isChecked());
  EXPECT_EQ(reopened->txtFileName()->text().toStdString(), "/tmp/bätch & log.txt");

  // Logging off saves no log options, whatever the controls show.
  reopened->chkSaveLogToFile()->setChecked(false);
  EXPECT_FALSE(reopened->txtFileName()->isEnabled());
  EXPECT_FALSE(reopened->rbLogRewrite(0)->isEnabled());
  reopened->imgSave_Click();
  CBatchTestFile saved;
  std::string error;
  ASSERT_TRUE(saved.LoadFromFile(chosen_, error));
  EXPECT_FALSE(saved.CreateLog());
  EXPECT_FALSE(saved.OverwriteLog());
  EXPECT_EQ(saved.LogFile(), "");
  EXPECT_EQ(saved.BatchTestsNo(), 10);   // "Memory", its eight tests and "Quick Test"
}

TEST_F(BatchWindow, AFileThatIsNoBatchFileLeavesTheWindowAsItWas) {
  auto window = open();
  userTicks(*window, "T8", true);
  window->txtNoOfPasses()->setText("5");
  chosen_ = (folder_ / "page.html").string();
  std::ofstream(chosen_) << "<html><body>not a batch</body>";
  window->imgLoad_Click();
  // The message names the file and the parser's reason.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].rfind("Halvex: [CBatchTestFile.LoadFromFile] Error 0: " + chosen_ + ": ", 0), 0u) << boxes()[0];
  EXPECT_EQ(window->tickedKeys(), (std::vector<std::string>{"T8", "T8_1", "T8_2", "T8_4"}));
  EXPECT_EQ(window->txtNoOfPasses()->text(), "5");
  EXPECT_EQ(window->BatchFile(), "");

  // A batch file opened with the window that cannot be read: a warning, the window stays.
  auto broken = open(chosen_);
  EXPECT_EQ(boxes().size(), 2u);
  EXPECT_TRUE(broken->tickedKeys().empty());
}

TEST_F(BatchWindow, TwoWindowsShareTheOpenFlagUntilTheLastOneCloses) {
  auto first = open();
  auto second = open();
  EXPECT_EQ(BatchWindowsOpen(), 2);
  first->imgClose_Click();
  EXPECT_TRUE(batchLogState().open);
  second->imgClose_Click();
  EXPECT_FALSE(batchLogState().open);
  EXPECT_EQ(BatchWindowsOpen(), 0);
}

TEST_F(BatchWindow, RunQueuesEveryPassAndLogsOnlyWhileItRuns) {
  auto window = open();
  userTicks(*window, "T2_1", true);
  userTicks(*window, "T4_1", true);
  window->txtNoOfPasses()->setText("2");
  window->imgRun_Click();
  ASSERT_EQ(runs_.size(), 1u);
  // Memory once, the hard-drive test on C: and D:, per pass.
  EXPECT_EQ(runs_[0]->Tests()->Count(), 6);
  EXPECT_TRUE(duringRun_.open && duringRun_.saveLog && duringRun_.rewrite);
  EXPECT_EQ(duringRun_.path, (folder_ / "log.txt").string());
  EXPECT_FALSE(batchLogState().saveLog);   // off again once the run is over
  EXPECT_TRUE(batchLogState().path.empty());

  // Logging off, append chosen: no log during the run.
  window->chkSaveLogToFile()->setChecked(false);
  window->imgRun_Click();
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_FALSE(duringRun_.saveLog || duringRun_.rewrite);
  EXPECT_TRUE(duringRun_.path.empty());

  // A passes field outside 1 … 1000 runs nothing.
  for (const char* passes : {"0", "1001", "x"}) {
    window->txtNoOfPasses()->setText(passes);
    window->imgRun_Click();
  }
  EXPECT_EQ(runs_.size(), 2u);
  EXPECT_EQ(boxes(), std::vector<std::string>(3, "Halvex: Number of test passes must be a number between 1 and 1000"));
}

// A batch file may name any file as its log: Run refuses one that is neither new nor a batch
// log of ours, says which and why, and runs nothing; the file stays as it was. A FIFO there is
// refused at once, and so is a link that leads nowhere.
TEST_F(BatchWindow, RunRefusesALogThatIsNoBatchLogOfOurs) {
  const std::string letter = (folder_ / "letter.txt").string(), pipe = (folder_ / "pipe").string();
  const std::string report = (folder_ / "report.txt").string(), dangling = (folder_ / "dangling.log").string();
  const std::string reportText = "      QUARTERLY REPORT\r\n\r\nSales rose 4% over the quarter.\r\nCosts fell.\r\n";
  std::ofstream(letter) << "Dear Ana,\nthe figures are attached.\n";
  std::ofstream(report, std::ios::binary) << reportText;
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(folder_ / "gone.log", dangling);
  auto window = open();
  userTicks(*window, "T2_1", true);
  for (const int option : {0, 1}) {   // re-write, then append
    window->rbLogRewrite(option)->setChecked(true);
    for (const std::string& log : {letter, pipe, report, dangling}) {
      window->txtFileName()->setText(QString::fromStdString(log));
      window->imgRun_Click();
    }
  }
  EXPECT_TRUE(runs_.empty());
  const std::string tail =
      ".\n\nA batch log is written only into a new file or into a batch log of this program. Choose another log "
      "file; the batch has not been run.";
  const std::string refusedLetter =
      "Halvex: The batch log " + letter + " cannot be used: it is not a batch log of this program" + tail;
  const std::string refusedPipe = "Halvex: The batch log " + pipe + " cannot be used: it is not a regular file" + tail;
  const std::string refusedReport =
      "Halvex: The batch log " + report + " cannot be used: it is not a batch log of this program" + tail;
  const std::string refusedDangling =
      "Halvex: The batch log " + dangling + " cannot be used: it is a link that leads nowhere" + tail;
  EXPECT_EQ(boxes(), (std::vector<std::string>{refusedLetter, refusedPipe, refusedReport, refusedDangling,
                                               refusedLetter, refusedPipe, refusedReport, refusedDangling}));
  EXPECT_EQ(testing::readFile(letter), "Dear Ana,\nthe figures are attached.\n");
  EXPECT_EQ(testing::readFile(report), reportText);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone.log"));

  // A new file is fine, and so is it once it holds that run's lines.
  window->txtFileName()->setText(QStringLiteral("new.log"));
  window->imgRun_Click();
  std::ofstream(folder_ / "new.log", std::ios::binary)
      << "      a comment of that run\r\n  Memory" << std::string(39, ' ') << "OK        14:05:09   14:05:10\r\n\r\n";
  window->imgRun_Click();
  EXPECT_EQ(runs_.size(), 2u) << ::testing::PrintToString(boxes());
}

// A re-write empties only a log the program's record shows it wrote, as it left it. A user's
// notes with a row pasted from a log wear the log's form: Run refuses to re-write them, names
// the file and why, and runs nothing; appending to them runs. The log the program wrote is
// re-written; once edited by hand it is refused too.
TEST_F(BatchWindow, RunReWritesOnlyALogTheProgramWroteAsItLeftIt) {
  const std::string row = "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10";
  const std::string notes = "  Server room, March\r\n\r\n" + row + "\r\n\r\n  Ask Ben about the fan\r\n\r\n";
  const std::string notesPath = (folder_ / "notes.txt").string(), ours = (folder_ / "log.txt").string();
  std::ofstream(notesPath, std::ios::binary) << notes;
  ASSERT_TRUE(hvxtest::appendBatchLogLine(ours, row + "\r\n"));   // a row and its empty line, as the writer makes them
  auto window = open();
  userTicks(*window, "T2_1", true);
  auto runWith = [&](const std::string& log, int option) {
    window->rbLogRewrite(option)->setChecked(true);
    window->txtFileName()->setText(QString::fromStdString(log));
    window->imgRun_Click();
  };
  runWith(notesPath, 0);
  runWith(ours, 0);
  std::ofstream(ours, std::ios::binary | std::ios::app) << row << "\r\n\r\n";   // edited by hand
  runWith(ours, 0);
  runWith(notesPath, 1);
  EXPECT_EQ(runs_.size(), 2u) << ::testing::PrintToString(boxes());
  const std::string tail =
      ".\n\nA re-write empties only a log this program wrote, and only while nothing else has changed it. Append to "
      "it, choose another log file or remove this one; the batch has not been run.";
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Halvex: The batch log " + notesPath +
                             " cannot be re-written: this program has no record of writing it" + tail,
                         "Halvex: The batch log " + ours +
                             " cannot be re-written: " + kChangedSince + tail}));
  EXPECT_EQ(testing::readFile(notesPath), notes);
}

// Another program holds the record of the batch logs while Run starts a re-write, and the user
// adds a row to the log while the run waits for it (the window's events are handled meanwhile).
// The log is judged once the lock is had: the run does not start, the window says why, and
// nothing is written to the log.
TEST_F(BatchWindow, ARunWhoseLogChangedBeforeItCouldBeEmptiedDoesNotStart) {
  const std::string row = "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10";
  const std::string typed = "  Typed by hand" + std::string(32, ' ') + "OK        09:00:00   09:00:00\r\n\r\n";
  const std::string ours = (folder_ / "log.txt").string();
  ASSERT_TRUE(hvxtest::appendBatchLogLine(ours, row + "\r\n"));
  const std::string before = testing::readFile(ours);
  auto window = open();
  userTicks(*window, "T2_1", true);
  window->rbLogRewrite(0)->setChecked(true);
  window->txtFileName()->setText(QString::fromStdString(ours));

  platform::fakes::ScriptedMessagePump pump;
  const platform::fakes::ScopedMessagePump scoped(pump);
  testsupport::HeldRecordLock other;
  ASSERT_TRUE(other.held());
  pump.at(1, [&] { std::ofstream(ours, std::ios::binary | std::ios::app) << typed; });
  pump.at(3, [&] { other.letGo(); });
  window->imgRun_Click();
  EXPECT_GE(pump.pumpCount(), 3);
  EXPECT_TRUE(runs_.empty());
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Halvex: The batch log " + ours +
                         " cannot be re-written: " + kChangedSince + ".\n\nA re-write "
                         "empties only a log this program wrote, and only while nothing else has changed it. Append "
                         "to it, choose another log file or remove this one; the batch has not been run."}));
  EXPECT_EQ(testing::readFile(ours), before + typed);
}

// A log in a folder that does not exist is refused before the run, named with the reason, and
// nothing is made; "~/" in the name is the home folder, as in a shell. A name with a folder
// but no leading "/" is taken from the working folder, and the message names the whole path, so
// the user sees that "Documents/x.txt" did not mean ~/Documents.
TEST_F(BatchWindow, RunRefusesALogWhoseFolderDoesNotExist) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') GTEST_SKIP() << "no home folder to expand ~/ to";
  // A folder of the home that is not there (the home is only looked at).
  const std::string absent = "hvx-no-folder-" + std::to_string(::getpid());
  ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(home) / absent));
  auto window = open();
  EXPECT_EQ(window->logPath("~/" + absent + "/x.txt"), std::string(home) + "/" + absent + "/x.txt");
  EXPECT_EQ(window->logPath("~"), (folder_ / "~").string());   // a name of its own in the log folder
  userTicks(*window, "T2_1", true);
  const std::string tail =
      ".\n\nA batch log is written only into a new file or into a batch log of this program. Choose another log "
      "file; the batch has not been run.";
  const std::string documents = (folder_ / "Documents").string();
  const std::string working = std::filesystem::current_path().string();
  EXPECT_EQ(window->logPath("Documents/x.txt"), working + "/Documents/x.txt");
  for (const std::string& typed : {"~/" + absent + "/x.txt", documents + "/x.txt", std::string("missing/x.txt")}) {
    window->txtFileName()->setText(QString::fromStdString(typed));
    window->imgRun_Click();
  }
  EXPECT_TRUE(runs_.empty());
  const std::string homeFolder = std::string(home) + "/" + absent;
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Halvex: The batch log " + homeFolder + "/x.txt cannot be used: its folder " + homeFolder +
                             " does not exist" + tail,
                         "Halvex: The batch log " + documents + "/x.txt cannot be used: its folder " + documents +
                             " does not exist" + tail,
                         "Halvex: The batch log " + working + "/missing/x.txt cannot be used: its folder " + working +
                             "/missing does not exist" + tail}));
  EXPECT_FALSE(std::filesystem::exists(homeFolder));
  EXPECT_FALSE(std::filesystem::exists(documents));
  EXPECT_FALSE(std::filesystem::exists("missing"));

  // Once the folder is there, the same name runs, and its log is made there.
  std::filesystem::create_directory(documents);
  window->txtFileName()->setText(QString::fromStdString(documents + "/x.txt"));
  window->imgRun_Click();
  ASSERT_EQ(runs_.size(), 1u) << ::testing::PrintToString(boxes());
  EXPECT_EQ(duringRun_.path, documents + "/x.txt");
}

// The tested computer's batch: the request gets every test; the route is asked for once.
class RecordingRemote : public IRemoteBatchLink {
 public:
  bool connected() const override {
    ++questions;
    return questions == 1;   // the link drops after the first question
  }
  std::unique_ptr<ITestBuilder> newTestRequest() override { return std::make_unique<Request>(this); }
  bool sendBatch(const BatchRequestSettings& s, ITestBuilder& request) override {
    settings = s;
    sent = static_cast<Request&>(request).calls;
    return true;
  }
  struct Request : RecordingBuilder {
    explicit Request(RecordingRemote*) {}
  };
  mutable int questions = 0;
  BatchRequestSettings settings;
  std::vector<std::string> sent;
};

TEST_F(BatchWindow, WhileConnectedTheWholeBatchGoesToTheTestedComputer) {
  RecordingRemote remote;
  frmBatchFile::Services s = services();
  s.remote = &remote;
  frmBatchFile window(s);
  window.Form_Load();
  userTicks(window, "T1_1", true);
  userTicks(window, "T12_1", true);
  window.txtNoOfPasses()->setText("2");
  window.imgRun_Click();
  EXPECT_EQ(remote.questions, 1);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0]->Tests()->Count(), 0);   // nothing on the local engine
  EXPECT_EQ(remote.sent, (std::vector<std::string>{
                             "AddCPUTest(0, 1, 100000, 3, [1 1 1 0])", "AddNETCARDSTest(1, 4, 0, , , , )",
                             "AddNETCARDSTest(1, 4, 2, , , , )", "AddCPUTest(1, 1, 100000, 3, [1 1 1 0])",
                             "AddNETCARDSTest(1, 4, 0, , , , )", "AddNETCARDSTest(1, 4, 2, , , , )"}));
  EXPECT_EQ(remote.settings.Passes, 2);
  EXPECT_TRUE(remote.settings.SaveToFile);
  EXPECT_TRUE(remote.settings.Rewrite);
  EXPECT_EQ(remote.settings.FileName, (folder_ / "log.txt").string());
}

// View names the file it cannot show and says why.
TEST_F(BatchWindow, ViewLogLooksInTheLogFolderAndWarnsWhenThereIsNone) {
  auto window = open();
  EXPECT_EQ(window->logPath("log.txt"), (folder_ / "log.txt").string());
  EXPECT_EQ(window->logPath("/var/tmp/x.log"), "/var/tmp/x.log");
  window->imgViewLog_Click();
  const std::string pipe = (folder_ / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  window->txtFileName()->setText(QString::fromStdString(pipe));
  window->imgViewLog_Click();
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Halvex: Cannot open the log file " + (folder_ / "log.txt").string() +
                             ": it cannot be opened (No such file or directory).",
                         "Halvex: Cannot open the log file " + pipe + ": it is not a regular file."}));
}

// Calls `act` with the first log viewer about to be shown, before the viewer's own show
// handling runs: where a viewer that reads by name would read.
class ViewerShowHook : public QObject {
 public:
  explicit ViewerShowHook(std::function<void(frmLog&)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
  ~ViewerShowHook() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* viewer = qobject_cast<frmLog*>(watched);
    if (viewer && event->type() == QEvent::Show && !fired_) {
      fired_ = true;
      act_(*viewer);
    }
    return false;
  }

 private:
  std::function<void(frmLog&)> act_;
  bool fired_ = false;
};

// View shows the log it judged: a FIFO put under the log's name once View has looked (here, as
// the viewer is about to be shown) is never opened, and the viewer shows the log's lines. A
// viewer that read the name again would wait on the FIFO for a writer; a helper thread gives it
// one that writes nothing after a generous wait, so such a viewer ends, showing nothing.
TEST_F(BatchWindow, ViewShowsTheLogItJudgedEvenWhenAFifoTakesItsNameBeforeTheViewerOpens) {
  auto window = open();
  const std::filesystem::path log = folder_ / "log.txt";
  std::ofstream(log, std::ios::binary) << "first\nsecond\r\n";
  std::atomic<bool> shown{false};
  std::string text;
  ViewerShowHook hook([&](frmLog& viewer) {
    std::filesystem::rename(log, folder_ / "moved.txt");
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    QTimer::singleShot(0, &viewer, [&] {
      text = viewer.txtLog()->toPlainText().toStdString();
      viewer.accept();
    });
  });
  std::thread rescue([&] {
    const auto start = std::chrono::steady_clock::now();
    while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Opening the FIFO for writing succeeds once a reader waits on it.
    while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(90)) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  window->imgViewLog_Click();
  const auto took = std::chrono::steady_clock::now() - start;
  shown = true;
  rescue.join();
  EXPECT_EQ(text, "first\nsecond\n");
  EXPECT_LT(took, std::chrono::seconds(30)) << "the viewer waited on the FIFO";
  EXPECT_TRUE(boxes().empty()) << boxes().front();
  EXPECT_TRUE(std::filesystem::is_fifo(log));
}

// The passes field is checked when the focus leaves it for another control of the window, and
// only then: message boxes take the activation as real ones do, and the window is shown.
class BatchPassesField : public BatchWindow {
 protected:
  std::unique_ptr<frmBatchFile> shown() { return shown(services()); }
  std::unique_ptr<frmBatchFile> shown(frmBatchFile::Services s) {
    auto window = std::make_unique<frmBatchFile>(std::move(s));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), testing::ModalBoxUi::kActivationMs));
    window->txtNoOfPasses()->setFocus(Qt::MouseFocusReason);
    return window;
  }
  static void click(frmBatchFile& window, const char* button) {
    auto* picture = window.findChild<QToolButton*>(QString::fromUtf8(button));
    ASSERT_NE(picture, nullptr) << button;
    QTest::mouseClick(picture, Qt::LeftButton);
    runDeferredChecks();
  }
  // A check the focus change defers is posted by the time the change is over, so a call posted
  // now runs after it, with any message it shows: once that call has run, a check that should
  // not run has had its chance.
  static void runDeferredChecks() {
    bool reached = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, testing::ModalBoxUi::kActivationMs));
  }
  // Waits for the count of messages shown to reach `count`.
  bool messagesReach(std::size_t count) const {
    return QTest::qWaitFor([&] { return modal_.messageBoxes().size() >= count; }, testing::ModalBoxUi::kActivationMs);
  }
  std::vector<std::string> modalTexts() const { return testing::boxTexts(modal_); }

  testing::ModalBoxUi modal_;
  platform::fakes::ScopedUi scopedModal_{modal_};
};

TEST_F(BatchPassesField, RunWithABadFieldWarnsOnceAndKeepsTheFocusThere) {
  auto window = shown();
  window->txtNoOfPasses()->setText("abc");
  click(*window, "imgRun");
  EXPECT_EQ(modalTexts(), std::vector<std::string>{frmBatchFile::kPassesMessage});
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(window->txtNoOfPasses()->hasFocus());
  EXPECT_EQ(window->txtNoOfPasses()->selectedText(), "abc");
}

TEST_F(BatchPassesField, PictureButtonsAndTheirDialogsDoNotRunTheCheck) {
  // The file dialogs take the activation from the window, as the real ones do; cancelled.
  std::vector<testing::ModalVisit> dialogs;
  frmBatchFile::Services s = services();
  s.selectFile = [&](frmBatchFile::FileDialog, const std::string&) {
    dialogs.push_back(testing::ModalBoxUi::ShowModalWindowBriefly());
    return std::string();
  };
  auto window = shown(s);
  window->txtNoOfPasses()->setText("0");
  click(*window, "imgLoad");
  click(*window, "imgSaveAs");
  ASSERT_EQ(dialogs.size(), 2u);
  // Only a dialog that really took the activation from the window tests anything here.
  for (const testing::ModalVisit& dialog : dialogs) {
    EXPECT_EQ(dialog.owner.data(), static_cast<QWidget*>(window.get()));
    EXPECT_TRUE(dialog.tookActivation) << "the activation never left the window";
    EXPECT_TRUE(dialog.ownerActiveAgain);
  }
  EXPECT_TRUE(modalTexts().empty()) << modalTexts().front();
  EXPECT_TRUE(window->txtNoOfPasses()->hasFocus());
  EXPECT_EQ(window->txtNoOfPasses()->text(), "0");
}

// When a file dialog closes, the window manager may hand the keyboard to another of the
// program's windows; the batch window takes it back, so a keyboard user goes on there.
TEST_F(BatchPassesField, TheWindowTakesTheKeyboardBackWhenAFileDialogCloses) {
  QWidget elsewhere;
  frmBatchFile::Services s = services();
  s.selectFile = [&](frmBatchFile::FileDialog, const std::string&) {
    elsewhere.show();
    elsewhere.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere, testing::ModalBoxUi::kActivationMs));
    return std::string();
  };
  auto window = shown(s);
  for (const char* button : {"imgLoad", "imgSaveAs", "imgBrowseLogFile"}) {
    SCOPED_TRACE(button);
    click(*window, button);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), testing::ModalBoxUi::kActivationMs));
  }
}

TEST_F(BatchPassesField, LeavingForAnotherControlWarnsOnceAndComesBack) {
  auto window = shown();
  window->txtNoOfPasses()->setText("1001");
  QTest::mouseClick(window->txtFileName(), Qt::LeftButton);
  ASSERT_TRUE(messagesReach(1));
  runDeferredChecks();
  EXPECT_EQ(modalTexts(), std::vector<std::string>{frmBatchFile::kPassesMessage});
  EXPECT_TRUE(window->txtNoOfPasses()->hasFocus());
  EXPECT_EQ(window->txtNoOfPasses()->selectedText(), "1001");
  // A good number lets the focus go.
  window->txtNoOfPasses()->setText("1000");
  QTest::mouseClick(window->txtFileName(), Qt::LeftButton);
  runDeferredChecks();
  EXPECT_EQ(modalTexts().size(), 1u);
  EXPECT_TRUE(window->txtFileName()->hasFocus());
}

// The window from the keyboard alone: the focus where the window put it when it opened, keys
// sent as the user's.
class BatchKeyboard : public BatchPassesField {
 protected:
  std::unique_ptr<frmBatchFile> opened() {
    auto window = std::make_unique<frmBatchFile>(services());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), testing::ModalBoxUi::kActivationMs));
    return window;
  }
  static QToolButton* button(frmBatchFile& window, const char* name) {
    return window.findChild<QToolButton*>(QString::fromUtf8(name));
  }
};

TEST_F(BatchKeyboard, TabReachesEveryControlInReadingOrderEachNamedByItsCaptionOrLabel) {
  auto window = opened();
  using Stop = testsupport::TabStop;
  const std::vector<Stop> expected{
      {"tvTests", "Tests selections"},
      {"imgSave", "Save"},
      {"imgSaveAs", "Save as"},
      {"imgLoad", "Load"},
      {"imgRun", "Run"},
      {"imgClose", "Close"},
      {"txtNoOfPasses", "Number of test passes"},
      {"chkSaveLogToFile", "Save log to a file"},
      {"txtFileName", "File name"},
      {"imgBrowseLogFile", "Browse"},
      {"imgViewLog", "View"},
      {"rbLogRewrite0", "Re-write existing log file"},
  };
  EXPECT_EQ(testsupport::walkTabStops(window.get()), expected);
  EXPECT_TRUE(modalTexts().empty()) << modalTexts().front();
  // The radio button Tab does not reach is named by its caption too, and the arrows reach it.
  EXPECT_EQ(testsupport::readerName(window->rbLogRewrite(1)), "Append to existing log file");
  ASSERT_TRUE(testsupport::tabTo(window.get(), window->rbLogRewrite(0)));
  QTest::keyClick(window->rbLogRewrite(0), Qt::Key_Right);   // Append stands to its right
  EXPECT_TRUE(window->rbLogRewrite(1)->hasFocus());
  EXPECT_TRUE(window->rbLogRewrite(1)->isChecked());
}

// Space, Return and Enter press a focused button as a click does, and leave the focus on it.
TEST_F(BatchKeyboard, SpaceReturnAndEnterOnAFocusedButtonActAsItsClick) {
  struct Case {
    const char* button;
    Qt::Key key;
    frmBatchFile::FileDialog dialog;
  } cases[] = {
      {"imgLoad", Qt::Key_Space, frmBatchFile::FileDialog::kOpenBatch},
      {"imgLoad", Qt::Key_Return, frmBatchFile::FileDialog::kOpenBatch},
      {"imgLoad", Qt::Key_Enter, frmBatchFile::FileDialog::kOpenBatch},
      {"imgSaveAs", Qt::Key_Return, frmBatchFile::FileDialog::kSaveBatch},
      {"imgBrowseLogFile", Qt::Key_Return, frmBatchFile::FileDialog::kSaveLog},
      {"imgBrowseLogFile", Qt::Key_Space, frmBatchFile::FileDialog::kSaveLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " key " + std::to_string(c.key));
    dialogs_.clear();
    auto window = opened();
    QToolButton* target = button(*window, c.button);
    ASSERT_TRUE(testsupport::tabTo(window.get(), target));
    QTest::keyClick(target, c.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_.empty(); }, testing::ModalBoxUi::kActivationMs));
    EXPECT_EQ(dialogs_, std::vector<frmBatchFile::FileDialog>{c.dialog});
    EXPECT_TRUE(target->hasFocus());
  }
  // Close by Return closes the window as its click does.
  auto window = opened();
  QToolButton* close = button(*window, "imgClose");
  ASSERT_TRUE(testsupport::tabTo(window.get(), close));
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, testing::ModalBoxUi::kActivationMs));
}

TEST_F(BatchKeyboard, AClickOnAButtonLeavesTheFocusWhereItWas) {
  auto window = opened();
  for (QWidget* field : std::initializer_list<QWidget*>{window->txtFileName(), window->tvTests()}) {
    field->setFocus(Qt::MouseFocusReason);
    for (const char* name : {"imgSave", "imgLoad", "imgViewLog", "imgBrowseLogFile"}) {
      SCOPED_TRACE(name);
      QTest::mouseClick(button(*window, name), Qt::LeftButton);
      runDeferredChecks();
      EXPECT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    }
  }
  EXPECT_EQ(dialogs_.size(), 6u) << "each click acted";
}

// In the tree the arrows choose a test and Space ticks it, its descendants with it, as a click
// on its box does.
TEST_F(BatchKeyboard, SpaceTicksTheChosenTestInTheTree) {
  auto window = opened();
  QTreeWidget* tree = window->tvTests();
  ASSERT_TRUE(tree->hasFocus());
  QTest::keyClick(tree, Qt::Key_Home);
  ASSERT_NE(tree->currentItem(), nullptr);
  QTreeWidgetItem* top = tree->currentItem();
  ASSERT_GT(top->childCount(), 0);
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(top->checkState(0), Qt::Checked);
  EXPECT_EQ(window->tickedKeys().size(), 73u) << "the top node ticks every test below it";
  QTest::keyClick(tree, Qt::Key_Down);
  QTreeWidgetItem* second = tree->currentItem();
  ASSERT_NE(second, top);
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(second->checkState(0), Qt::Unchecked);
  EXPECT_EQ(top->checkState(0), Qt::Checked) << "nothing changes upwards";
}

// A batch loaded, two passes set and run, by keys only.
TEST_F(BatchKeyboard, ABatchIsLoadedGivenTwoPassesAndRunByKeys) {
  chosen_ = (folder_ / "memory.bt").string();
  {
    auto saved = open();
    userTicks(*saved, "T2_1", true);
    saved->imgSaveAs_Click();
  }
  ASSERT_TRUE(std::filesystem::exists(chosen_));
  dialogs_.clear();
  auto window = opened();
  QToolButton* load = button(*window, "imgLoad");
  ASSERT_TRUE(testsupport::tabTo(window.get(), load));
  QTest::keyClick(load, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->node("T2_1")->checkState(0) == Qt::Checked; },
                              testing::ModalBoxUi::kActivationMs));
  ASSERT_TRUE(testsupport::tabTo(window.get(), window->txtNoOfPasses()));
  QTest::keyClick(window->txtNoOfPasses(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(window->txtNoOfPasses(), "2");
  // Back to Run: Shift+Tab past Close.
  QTest::keyClick(window->txtNoOfPasses(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QToolButton* run = button(*window, "imgRun");
  ASSERT_TRUE(run->hasFocus());
  QTest::keyClick(run, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runs_.empty(); }, testing::ModalBoxUi::kActivationMs));
  EXPECT_EQ(runs_[0]->Tests()->Count(), 2) << "the memory test once per pass";
  EXPECT_TRUE(modalTexts().empty()) << modalTexts().front();
}

}  // namespace
}  // namespace hvx::desk
