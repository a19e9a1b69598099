// The Tests and Batch testing menus: for every kind, which boxes a menu item ticks on the test
// page and which tests it queues (with the drive and adapter picked), the page's test log left
// as it was (local and remote runs), the failures and their boxes, the hidden page items, the manual
// windows while the remote link is up, the batch items (and the words of their runs' batch-log
// refusals) and the session-log viewer. The test window is replaced by a recording one; the pages
// are the program's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "desk/testrun/menus/tests_menu.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "desk/testrun/manual/frm_test_cpu.h"
#include "desk/testrun/manual/frm_test_drv.h"
#include "desk/testrun/manual/frm_test_mem.h"

#include "desk/testrun/pickers/frm_log.h"
#include "platform/fakes/recording_ui.h"
#include "platform/unique_fd.h"
#include "testlib/log/log_file.h"
#include "testlib/log/written_logs.h"
#include "tests/desk_batch/box_texts.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"
#include "tests/support/killed_batch_log_run.h"
#include "tests/support/scoped_env.h"

namespace hvx::desk {
namespace {

using testing::FakeMachine;
using testing::RecordingHandlers;
using testing::RecordingSettings;

class TestsMenu : public ::testing::Test {
 protected:
  TestsMenu() {
    MainWindowTestRuns::Services runs;
    runs.host = &host_;
    runs.settings = &settings_;
    runs.handlers = &handlers_;
    runs.globals = &globals_;
    runs.openNetcardOptions = [this] {
      ++optionsShown_;
      if (!userFillsPaths_) return;
      for (std::string* path : {&globals_.NetcardReadIn, &globals_.NetcardReadOut, &globals_.NetcardWriteIn,
                                &globals_.NetcardWriteOut})
        if (path->empty()) *path = "/filled";
    };
    runs.remote = &link_;
    runs.runWindow = [this](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine, const TestRunOptions&) {
      engines_.push_back(engine);
      // What the page's test-log area shows while the window is open; a menu run leaves it so.
      if (auto page = host_.document()) page->getElementById("divTestLog").setInnerHTML(areaDuringRun(windowShows_ + 1));
      return windowLog(++windowShows_);
    };
    runs_ = std::make_unique<MainWindowTestRuns>(std::move(runs));
    TestsMenuCommands::Services menu;
    menu.host = &host_;
    menu.runs = runs_.get();
    menu.hardware = &machine_;
    menu.programFolder = std::getenv("HVX_BIN_DIR");
    menu.pickDrive = [this](int32_t type) {
      pickedTypes_.push_back(type);
      return driveAnswer_ ? *driveAnswer_ : machineDrive(type);
    };
    menu.pickNetcard = [this](const std::vector<std::string>& names) {
      adapterLists_.push_back(names);
      return adapterAnswer_;
    };
    menu.showModal = [this](QDialog& dialog) { modals_.push_back(dialog.objectName().toStdString()); };
    menu_ = std::make_unique<TestsMenuCommands>(std::move(menu));
    globals_.NetcardReadIn = "/r";
    globals_.NetcardReadOut = "/o";
  }

  // The ticked boxes of the page shown, core boxes last.
  // The Tests menu with its session log at `log`; what the log viewer shows lands in `shown`.
  // The viewer's text in `shown`, and its notice that the log was cut in `notice` (when given).
  TestsMenuCommands sessionLogMenu(const std::filesystem::path& log, std::string& shown, std::string* notice = nullptr) {
    TestsMenuCommands::Services services;
    services.host = &host_;
    services.runs = runs_.get();
    services.sessionLogPath = log.string();
    services.showModal = [&shown, notice](QDialog& dialog) {
      auto& viewer = dynamic_cast<frmLog&>(dialog);
      viewer.Form_Load();
      shown = viewer.txtLog()->toPlainText().toStdString();
      if (notice) *notice = viewer.lblCut()->text().toStdString();
      EXPECT_EQ(viewer.windowTitle(), "Log");
    };
    return TestsMenuCommands(services);
  }

  std::string ticked() {
    std::string out;
    const TestPageKind kind = testPageKindOf(host_.mlngPageID());
    for (const Element& box : host_.TestBoxes(kind))
      if (box && box.checked()) out += box.id() + " ";
    for (const Element& box : host_.CoreBoxes())
      if (box && box.checked()) out += box.id() + " ";
    return out;
  }
  // The last run's queue: "code" per test, with the drive or adapter where there is one.
  std::string queued() {
    if (engines_.empty()) return "(no run)";
    std::string out;
    const auto tests = engines_.back()->Tests();
    for (int32_t i = 1; i <= tests->Count(); ++i) {
      const auto test = tests->ItemByIdx(i);
      out += std::to_string(test->Code());
      for (const char* key : {"DRIVENO", "NETCARDID"})
        for (int32_t p = 1; p <= test->Parameters()->Count(); ++p)
          if (test->Parameters()->ItemByIdx(p)->Name() == key)
            out += std::string("@") + test->Parameters()->ItemByIdx(p)->Value().toString();
      out += " ";
    }
    return out;
  }
  std::vector<std::string> boxTexts() const { return testing::boxTexts(ui_); }
  // What the recording test window of run n hands back as its HTML log.
  static std::string windowLog(size_t n) { return "<p>log of run " + std::to_string(n) + "</p>"; }
  // What the page's test-log area held while the window of run n was open.
  static std::string areaDuringRun(size_t n) { return "<p>page text during run " + std::to_string(n) + "</p>"; }
  std::string pageTestLog() { return host_.document()->getElementById("divTestLog").innerHTML(); }

  // The remote link of the starters: down unless a test brings it up.
  using FakeLink = testing::RecordingStarterLink;

  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  FakeMachine machine_;
  RecordingSettings lastRun_, settings_;
  testing::NoDescription description_;
  RecordingHandlers handlers_;
  FakeLink link_;
  NullPageView view_{true};
  PageHost host_{testing::pagesFolder(), MainWindowServices{&machine_, &lastRun_, &description_, &handlers_, nullptr},
                 &view_};
  GlobalSettingsRecord globals_;
  std::unique_ptr<MainWindowTestRuns> runs_;
  std::unique_ptr<TestsMenuCommands> menu_;
  std::vector<std::shared_ptr<hvxtest::CTestMain>> engines_;
  // The user's drive: the last one of the kind on the fake machine, unless set.
  int32_t machineDrive(int32_t type) {
    int32_t last = -1;
    for (int32_t bit = 0; bit < 26; ++bit)
      if (machine_.GetDrives(type) & (1 << bit)) last = bit;
    return last;
  }
  std::optional<int32_t> driveAnswer_;
  int32_t adapterAnswer_ = 1;
  std::vector<int32_t> pickedTypes_;
  std::vector<std::vector<std::string>> adapterLists_;
  std::vector<std::string> modals_;
  int optionsShown_ = 0;
  bool userFillsPaths_ = false;   // the Options dialog: the user fills in the blank paths
  size_t windowShows_ = 0;
};

TEST_F(TestsMenu, EveryKindTicksItsBoxesAndQueuesItsTests) {
  struct Case {
    const char* control;
    int index;
    std::string ticked;
    std::string queued;
  };
  const std::string allCores = "chkCore1 chkCore2 chkCore3 ";
  const std::vector<Case> cases = {
      {"mnuTestsProcessor", 0,
       "chk16BitsRegisters chk32BitsRegisters chk16BitsMathOp chk32BitsMathOp chkStringsOp chk16BitsLogicalOp "
       "chk32BitsLogicalOp chkFPOperations chkMMXRegisters chkMMXOperations chk64BitsRegisters chkSSSE3Operations " +
           allCores,
       "1 2 4 8 16 32 64 128 256 512 1048576 4194304 "},
      {"mnuTestsProcessor", 4, "chk32BitsRegisters " + allCores, "2 "},
      {"mnuTestsMemory", 0,
       "chkMainDataPatterns chkWalkingOnes chkWalkingZeros chkMovingInversion chkFlood0 chkFlood1 chkCheckboard "
       "chkInverseCheckboard ",
       "1 2 4 8 16 32 64 128 "},
      {"mnuTestsMemory", 7, "chkFlood0 ", "16 "},
      {"mnuTestsHardDrive", 8, "chkQuickTest ", "32@3 "},
      {"mnuTestsCDDVD", 3, "chkLinearSeek ", "4@4 "},
      {"mnuTestsFloppy", 3, "chkSequentialReadWrite ", "1@0 "},
      {"mnuTestsVideo", 6, "chkVideoMemory ", "4 "},
      {"mnuTestsMonitor", 0, "chkRed chkGreen chkBlue ", "1 2 4 "},
      {"mnuNetworkAdapterTests", 3, "chkPing ", "1@2 "},
      {"mnuNetworkAdapterTests", 4, "chkRead ", "2@0 "},
      {"mnuTestsSound", 9, "chkSpeakers ", "64 "},
      {"mnuTestsKeyboard", 3, "", "1 "},
      {"mnuTestsMouse", 5, "chkMouseDragDrop ", "4 "},
      {"mnuTestsSerial", 0, "chkSendReceiveData ", "1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + "(" + std::to_string(c.index) + ")");
    engines_.clear();
    EXPECT_TRUE(menu_->Click(c.control, c.index)) << (boxTexts().empty() ? "" : boxTexts().back());
    EXPECT_EQ(host_.mlngPageID(), TestsMenuKindOf(c.control)->pageId);
    EXPECT_EQ(ticked(), c.ticked);
    EXPECT_EQ(queued(), c.queued);
    // The window's log is not copied: the page's test-log area stays as it was.
    EXPECT_EQ(pageTestLog(), areaDuringRun(windowShows_));
  }
  EXPECT_TRUE(boxTexts().empty());
  // The drive kinds asked for a drive of their type; the ping test for an adapter of the
  // page's list (the read test for none).
  EXPECT_EQ(pickedTypes_, (std::vector<int32_t>{kDriveFixed, kDriveCdRom, kDriveRemovable}));
  ASSERT_EQ(adapterLists_.size(), 1u);
  // The read test's paths are set: its item opened no Options dialog.
  EXPECT_EQ(optionsShown_, 0);
}

// The network items: Run All and Ping ask for an adapter; Run All, Read and Write run the box
// handlers, which open the Options dialog when a path of their test is blank. The starter runs
// the same handlers again as it reads the boxes, so a path the user leaves blank is asked for
// twice per run, and once when the user fills it in at the menu's question.
TEST_F(TestsMenu, NetworkItemsAskForAnAdapterAndForMissingPaths) {
  globals_.NetcardWriteIn.clear();
  globals_.NetcardWriteOut.clear();
  struct Case {
    int index;
    std::string ticked;
    size_t adapterQuestions;   // so far
    int optionsShown;          // so far
  };
  const std::vector<Case> cases = {
      {0, "chkPing chkRead chkWrite ", 1, 2},   // the write paths are blank: menu and starter ask
      {5, "chkWrite ", 1, 4},
      {4, "chkRead ", 1, 4},                    // the read paths are set
      {3, "chkPing ", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(menu_->Click("mnuNetworkAdapterTests", c.index));
    EXPECT_EQ(ticked(), c.ticked);
    EXPECT_EQ(adapterLists_.size(), c.adapterQuestions);
    EXPECT_EQ(optionsShown_, c.optionsShown);
  }
  EXPECT_EQ(engines_.size(), cases.size());
  // A blank read path opens the dialog for the read item too, before the starter reads the
  // boxes: filled in there, the starter does not ask again.
  globals_.NetcardReadIn = "";
  userFillsPaths_ = true;
  EXPECT_TRUE(menu_->Click("mnuNetworkAdapterTests", 4));
  EXPECT_EQ(optionsShown_, 5);
  EXPECT_EQ(globals_.NetcardReadIn, "/filled");
  EXPECT_TRUE(boxTexts().empty());
}

// Local and remote runs from the menu alike leave the page's test-log area as it was: the
// window's log is not copied into it (the Run image alone does that).
TEST_F(TestsMenu, AMenuRunLeavesThePageTestLogAsItWasLocalAndRemote) {
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote" : "local");
    link_.up = remote;
    ASSERT_TRUE(menu_->Click("mnuTestsMonitor", 4));
    EXPECT_EQ(pageTestLog(), areaDuringRun(windowShows_));
    ASSERT_TRUE(menu_->Click("mnuTestsMonitor", 5));
    EXPECT_EQ(pageTestLog(), areaDuringRun(windowShows_));
    EXPECT_EQ(runs_->mvarstrLog2HTML(), windowLog(windowShows_));   // the window did hand back a log
  }
  EXPECT_EQ(windowShows_, 4u);
  // The remote runs went into requests for the tested computer, the local ones into the engine.
  EXPECT_EQ(link_.sent, (std::vector<std::vector<std::string>>{{"AddMonitorTest(1, 2, 1500)"},
                                                                {"AddMonitorTest(2, 4, 1500)"}}));
  EXPECT_EQ(engines_.front()->Tests()->Count(), 1);
  EXPECT_EQ(engines_.back()->Tests()->Count(), 0);
  EXPECT_FALSE(runs_->mblnTestRunning());
}

TEST_F(TestsMenu, SelectItemsOnlyPrepareThePage) {
  lastRun_.values["LastRunTests/chkFPOperations"] = "True";
  lastRun_.values["LastRunTests/chkCore2"] = "True";
  EXPECT_FALSE(menu_->Click("mnuTestsProcessor", 1));
  EXPECT_EQ(host_.mlngPageID(), 201);
  // The test boxes as the page shows them, every core box cleared, nothing run.
  EXPECT_EQ(ticked(), "chkFPOperations ");
  EXPECT_TRUE(menu_->Click("mnuTestsProcessor", 0));
  EXPECT_EQ(engines_.size(), 1u);
  EXPECT_FALSE(menu_->Click("mnuNetworkAdapterTests", 1));
  EXPECT_EQ(ticked(), "");
  EXPECT_EQ(engines_.size(), 1u);
  EXPECT_EQ(host_.mlngHistoryCount(), 4);   // page 0, then one entry per item   // each item navigated like any page change
}

// Without a sound output the page turns every sound box off; the menu runs none of them
// either, MIDI file or speaker, and says why.
TEST_F(TestsMenu, WithoutSoundOutputNoSoundTestRunsAndTheReasonIsShown) {
  machine_.sound = false;
  for (const int index : {0, 3, 9}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(menu_->Click("mnuTestsSound", index));
  }
  EXPECT_TRUE(engines_.empty());
  EXPECT_EQ(ticked(), "");  // the page's boxes stay off
  const std::string refused = "[frmMain-mnuTestsSound_Click] Error no: 0(No sound output device was found, so nothing could be sounded)";
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{refused, refused, refused}));
  // With one, the same item runs.
  machine_.sound = true;
  EXPECT_TRUE(menu_->Click("mnuTestsSound", 3));
  EXPECT_EQ(engines_.size(), 1u);
}

TEST_F(TestsMenu, FailuresShowTheKindsErrorBoxAndRunNothing) {
  // SSSE3 on one core.
  machine_.cores = 1;
  EXPECT_FALSE(menu_->Click("mnuTestsProcessor", 14));
  // A drive the picker offers that the page does not list: no run on another drive.
  driveAnswer_ = 7;
  EXPECT_FALSE(menu_->Click("mnuTestsHardDrive", 3));
  // A cancelled picker: nothing, silently.
  driveAnswer_ = -2;
  pickedTypes_.clear();
  EXPECT_FALSE(menu_->Click("mnuTestsCDDVD", 0));
  EXPECT_EQ(pickedTypes_.size(), 1u);
  // No adapter on the page.
  machine_.cardNames.clear();
  machine_.cardTypes.clear();
  EXPECT_FALSE(menu_->Click("mnuNetworkAdapterTests", 0));
  EXPECT_TRUE(engines_.empty());
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                            "[frmMain-mnuTestsProcessor_Click] Error no: 0(Processor does not support this test)",
                            "[frmMain-mnuTestsHardDrive_Click] Error no: 0(Drive H: is not in the drive list of the test page.)",
                            "[frmMain-mnuNetworkAdapterTests_Click] Error no: 0(No net card selected.)"}));
  EXPECT_EQ(ui_.messageBoxes().front().title, "Halvex");
}

TEST_F(TestsMenu, HiddenItemsOpenTheirPages) {
  menu_->mnuTestsItem_Click(14);
  EXPECT_EQ(host_.mlngPageID(), 215);
  menu_->mnuTestsItem_Click(3);   // an item with a submenu: nothing
  EXPECT_EQ(host_.mlngPageID(), 215);
}

// The manual windows take their drives and cores from the facade, which answers for the tested
// computer while the link is up. Then the drive window's test goes there as a drive record and
// its test window follows the run; the memory and processor tests have no record that carries
// them, so those windows refuse and run nothing. With the link down all three run here.
TEST_F(TestsMenu, ManualWindowsWhileTheLinkIsUpAndDown) {
  TestsMenuCommands::Services services;
  services.host = &host_;
  services.runs = runs_.get();
  services.hardware = &machine_;
  services.manual.remote = &link_;
  std::vector<std::shared_ptr<hvxtest::CTestMain>> manualRuns;
  services.manual.runWindow = [&](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine, const TestRunOptions&) {
    manualRuns.push_back(engine);
    return std::string();
  };
  // The user presses each window's start picture with values it takes.
  services.showModal = [](QDialog& dialog) {
    if (auto* memory = dynamic_cast<frmTestMem*>(&dialog)) memory->imgAlloc_Click();
    if (auto* drive = dynamic_cast<frmTestDRV*>(&dialog)) drive->imgTestDRV_Click();
    if (auto* cpu = dynamic_cast<frmTestCPU*>(&dialog)) {
      cpu->cboFunctions()->setCurrentIndex(cpu->cboFunctions()->findText("Test 32 Bits Registers"));
      cpu->txtValue1()->setText("1234");
      cpu->lstRegisters()->item(0)->setSelected(true);
      cpu->Image1_Click();
    }
  };
  TestsMenuCommands menu(services);
  EXPECT_EQ(menu.manualServices().remote, &link_);
  const TestsMenuItem windows[] = {TestsMenuItem::kManualProcessor, TestsMenuItem::kManualMemory,
                                   TestsMenuItem::kManualDrive};

  link_.up = true;
  for (TestsMenuItem item : windows) menu.Click(item);
  // The drive test (sequential read-write of 64000 bytes on C:) went out; one window followed
  // it, with nothing queued here.
  EXPECT_EQ(link_.sent, (std::vector<std::vector<std::string>>{{"AddHDDTest(0, 1024, 2, 1, 0, 64000, 1)"}}));
  EXPECT_EQ(link_.answerWaits, 1);
  ASSERT_EQ(manualRuns.size(), 1u);
  EXPECT_EQ(manualRuns[0]->Tests()->Count(), 0);
  EXPECT_EQ(boxTexts(), std::vector<std::string>(2, ManualRun::kNotOnTestedComputer));
  EXPECT_EQ(ui_.messageBoxes().back().icon, platform::MessageIcon::kExclamation);

  link_.up = false;
  for (TestsMenuItem item : windows) menu.Click(item);
  ASSERT_EQ(manualRuns.size(), 4u);
  for (size_t i = 1; i < manualRuns.size(); ++i) EXPECT_EQ(manualRuns[i]->Tests()->Count(), 1);
  EXPECT_EQ(link_.sent.size(), 1u);
  EXPECT_EQ(boxTexts().size(), 2u);
}

TEST_F(TestsMenu, BatchItemsOpenBatchWindowsAndMissingFilesWarn) {
  menu_->Click(TestsMenuItem::kBatchFull);
  menu_->Click(TestsMenuItem::kBatchFull);
  const auto windows = menu_->batchWindows();
  ASSERT_EQ(windows.size(), 2u);   // each click opens another window
  EXPECT_EQ(windows[0]->BatchFile(), std::string(std::getenv("HVX_BIN_DIR")) + "/full.bt");
  EXPECT_GT(windows[0]->tickedKeys().size(), 60u);   // the file was loaded as the window opened
  for (const auto& window : windows) window->imgClose_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menu_->batchWindows().empty());

  TestsMenuCommands::Services services;
  services.host = &host_;
  services.runs = runs_.get();
  services.programFolder = testing::scratchFolder("no_batches").string();
  TestsMenuCommands empty(services);
  empty.Click(TestsMenuItem::kBatchQuick);
  empty.Click(TestsMenuItem::kBatchFull);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Cannot find the Quick batch testing file",
                                                  "Cannot find the Full batch testing file"}));
  EXPECT_TRUE(empty.batchWindows().empty());
  EXPECT_EQ(TestsMenuItemOf("&Batch testing", "&Quick testing"), TestsMenuItem::kBatchQuick);
  EXPECT_FALSE(TestsMenuItemOf("&Edit", "&Copy All (Text)"));
}

// A batch window the Tests menu opens says, on Run, why a re-write is refused when nothing is
// wrong with the log, in the batch window's own words: the record of the batch logs busy (try
// again), a log a run of this program left unfinished (what makes it re-writable). Nothing runs
// and the log keeps every byte. A data folder, and so a record, of its own: its lock is held.
TEST_F(TestsMenu, ABatchRunFromTheMenuSaysWhyItsLogIsNotReWritten) {
  const std::filesystem::path folder = testing::scratchFolder("menu_batch_log");
  const testsupport::ScopedEnv data("HVX_DATA_DIR", (folder / "data").c_str());
  const std::string row = "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10\r\n";
  const struct {
    bool busy;   // else left unfinished
    std::string said;
  } cases[] = {
      {true,
       " cannot be re-written now: another program is using the record of batch logs; try again in a moment.\n\n"
       "The batch has not been run."},
      {false,
       " cannot be re-written: the last run of this program that wrote it began and its end was never noted (the "
       "program was stopped, the computer went down, or the record of batch logs could not be written then), so it "
       "cannot vouch for what the log holds; empty or remove the file yourself to re-write it, or choose another log "
       "file.\n\nThe batch has not been run."},
  };
  menu_->Click(TestsMenuItem::kBatchNew);
  ASSERT_EQ(menu_->batchWindows().size(), 1u);
  frmBatchFile& window = *menu_->batchWindows()[0];
  window.node("T2_1")->setCheckState(0, Qt::Checked);
  window.rbLogRewrite(0)->setChecked(true);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.busy ? "busy" : "left unfinished");
    const std::string log = (folder / (c.busy ? "busy.txt" : "unfinished.txt")).string();
    ASSERT_TRUE(hvxtest::appendBatchLogLine(log, row));
    if (!c.busy) ASSERT_TRUE(testsupport::killedBatchLogRun(log, hvxtest::BatchLogUse::kRewrite, {row}));
    platform::UniqueFd other(-1);
    if (c.busy) {
      other.reset(::open(hvxtest::writtenLogsLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
      ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    }
    const std::string before = testing::readFile(log);
    window.txtFileName()->setText(QString::fromStdString(log));
    window.imgRun_Click();
    expected.push_back("The batch log " + log + c.said);
    EXPECT_EQ(testing::readFile(log), before);
  }
  EXPECT_EQ(boxTexts(), expected);
  EXPECT_TRUE(engines_.empty());
  window.imgClose_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A shipped batch file that is there but is no batch file is not "missing": the warning says
// why, at once, and no window opens.
TEST_F(TestsMenu, ShippedBatchFilesThatAreNoRegularFilesSayWhy) {
  const std::filesystem::path folder = testing::scratchFolder("odd_batches");
  const std::string quick = (folder / "quick.bt").string();
  const std::string full = (folder / "full.bt").string();
  ASSERT_EQ(::mkfifo(quick.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", full);
  TestsMenuCommands::Services services;
  services.host = &host_;
  services.runs = runs_.get();
  services.programFolder = folder.string();
  TestsMenuCommands odd(services);
  odd.Click(TestsMenuItem::kBatchQuick);
  odd.Click(TestsMenuItem::kBatchFull);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"[CBatchTestFile.LoadFromFile] Error 0: " + quick + " is not a regular file",
                                                  "[CBatchTestFile.LoadFromFile] Error 0: " + full + " is not a regular file"}));
  EXPECT_TRUE(odd.batchWindows().empty());
  // A link that leads nowhere is a missing file.
  std::filesystem::remove(full);
  std::filesystem::create_symlink(folder / "nowhere.bt", full);
  odd.Click(TestsMenuItem::kBatchFull);
  EXPECT_EQ(boxTexts().back(), "Cannot find the Full batch testing file");
}

TEST_F(TestsMenu, SessionLogViewerShowsTheFileAsItIsOnDisk) {
  const std::filesystem::path log = testing::scratchFolder("session_view") / "SessionLog.log.txt";
  std::ofstream(log, std::ios::binary) << "header\r\n  Test                OK        10:00:00   10:00:01\r\n\r\n";
  std::string shown;
  TestsMenuCommands menu = sessionLogMenu(log, shown);
  menu.Click(TestsMenuItem::kSessionLog);
  EXPECT_EQ(shown, "header\n  Test                OK        10:00:00   10:00:01\n\n");
  std::filesystem::remove(log);
  menu.Click(TestsMenuItem::kSessionLog);
  // The warning names the file and why it cannot be shown.
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Cannot open the log file " + log.string() +
                                                 ": it cannot be opened (No such file or directory)."});
}

// A session log past the viewer's bound (none ever gets there) shows its start, cut at a line's
// end, and says above the text where it was cut; a FIFO under its name is named in the
// warning, never opened.
TEST_F(TestsMenu, SessionLogViewerShowsALogPastItsBoundCutAndSaysSo) {
  const std::filesystem::path folder = testing::scratchFolder("session_cut");
  const std::filesystem::path log = folder / "SessionLog.log.txt";
  const std::string line = "  Test                OK        10:00:00   10:00:01\r\n";
  {
    std::ofstream out(log, std::ios::binary);
    for (size_t written = 0; written <= kMaxShownLogBytes; written += line.size()) out << line;
  }
  std::string shown;
  std::string notice;
  TestsMenuCommands menu = sessionLogMenu(log, shown, &notice);
  menu.Click(TestsMenuItem::kSessionLog);
  EXPECT_EQ(notice, "Only the first 4 MiB of the log file " + log.string() + " are shown: the file is longer.");
  const size_t lines = kMaxShownLogBytes / line.size();
  EXPECT_EQ(shown.size(), lines * (line.size() - 1)) << "whole lines up to the bound";
  EXPECT_EQ(shown.substr(0, line.size() - 1), line.substr(0, line.size() - 2) + "\n");
  EXPECT_TRUE(boxTexts().empty());

  std::filesystem::remove(log);
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  menu.Click(TestsMenuItem::kSessionLog);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Cannot open the log file " + log.string() + ": it is not a regular file."});
}

}  // namespace
}  // namespace hvx::desk
