// The batch window's Run while it waits for the record of the batch logs (another program holds
// its lock): what the user does meanwhile arrives as the window system delivers it, queued, and
// must never pull the window from under the run. The batch window is opened as the Tests menu
// opens it (not modal, deleted when closed) beside the real main window; the test window is
// replaced by a recording one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <ostream>
#include <qpa/qwindowsysteminterface.h>

#include "desk/main/frm_main.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "desk/pages/commands/page_commands.h"
#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/batch_log.h"
#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "platform/qt/qt_message_pump.h"
#include "platform/unique_fd.h"
#include "remote_codec/program_version.h"
#include "testlib/log/log_file.h"
#include "testlib/log/written_logs.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"

namespace hvx::desk {
namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// The main window's machine: four cores, four drives, loopback only; nothing installed.
class FixedLocal : public IHardwareConfig {
 public:
  void GetDrives(int32_t, int32_t& lResult) override { lResult = 4; }
  bool GetNetCardsCount(int32_t& lCount) override {
    lCount = 1;
    return true;
  }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    names = {"lo"};
    types = {2};
  }
  void GetCoresCount(int32_t& lCount) override { lCount = 4; }
};

std::string dataFolder() { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data"; }

// A press and a release of the left button on `target`, queued as the window system does.
void queueClick(QWidget* target) {
  QWindow* window = target->window()->windowHandle();
  const QPoint centre = target->rect().center();
  const QPointF local = target->mapTo(target->window(), centre);
  const QPointF global = target->mapToGlobal(centre);
  QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                  QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                  QEvent::MouseButtonRelease);
}

void queueKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  QWindow* window = target->window()->windowHandle();
  QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, modifiers);
  QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, modifiers);
}

// Handles events until nothing the window system queued is left (generous bound), then the
// deletions they asked for.
void deliverEverythingQueued() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } while (QWindowSystemInterface::windowSystemEventsQueued() > 0 && std::chrono::steady_clock::now() < giveUp);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class BatchWindowBesideMain : public ::testing::Test {
 protected:
  BatchWindowBesideMain() {
    folder_ = testing::scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    hardware_ = std::make_unique<CHardwareConfiguration>(std::make_unique<FixedLocal>(), nullptr,
                                                         [] { return std::optional<std::string>("bench-pc-07"); });
    pages_ = std::make_unique<PagesHardwareFacade>(*hardware_);
  }

  std::unique_ptr<frmMain> openMainWindow() {
    frmMain::Services services;
    services.settings = &settings_;
    services.hardware = hardware_.get();
    services.pagesHardware = pages_.get();
    services.description = &description_;
    services.starter = &starter_;
    services.programFolder = dataFolder();
    auto window = std::make_unique<frmMain>(services);
    window->Form_Load();
    window->show();
    return window;
  }

  // As the Tests menu opens one: owned by the main window, not modal, deleted once closed.
  QPointer<frmBatchFile> openBatchWindow(QWidget* owner) {
    frmBatchFile::Services s;
    s.hardware = &machine_;
    s.logFolder = folder_.string();
    s.globals = &globals_;
    s.selectFile = [this](frmBatchFile::FileDialog, const std::string&) { return chosen_; };
    s.runWindow = [this](QWidget*, const std::shared_ptr<hvxtest::CTestMain>& engine, const TestRunOptions&) {
      runs_.push_back({engine->Tests()->Count(), batchLogState().saveLog});
      return std::string();
    };
    auto* window = new frmBatchFile(s, owner);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->setModal(false);
    window->show();
    return window;
  }

  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  testing::NoDescription description_;
  testing::NothingInstalled starter_;
  std::unique_ptr<CHardwareConfiguration> hardware_;
  std::unique_ptr<PagesHardwareFacade> pages_;
  testing::FakeMachine machine_;
  GlobalSettingsRecord globals_;
  std::filesystem::path folder_;
  std::string chosen_;
  struct Run {
    int32_t tests;   // what the run queued
    bool logging;    // the batch log was on while it ran
  };
  std::vector<Run> runs_;
};

// What the user does while Run waits, and the window's state once everything queued has been
// delivered. Run ticks one test (the memory test); the other batch file ticks more than one.
enum class During { kEscape, kCloseRequest, kCloseClicked, kRunClickedAgain, kAnotherFileLoaded, kFileExit };

struct AfterTheWait {
  const char* name;
  During during;
  bool windowStays;
  size_t runs;
  bool otherFileShown;   // the window shows the batch file loaded during the wait
};

const AfterTheWait kDuringTheWait[] = {
    {"Escape", During::kEscape, false, 1, false},
    {"CloseRequest", During::kCloseRequest, false, 1, false},
    {"CloseClicked", During::kCloseClicked, false, 1, false},
    {"RunClickedAgain", During::kRunClickedAgain, true, 2, false},
    {"AnotherBatchFileLoaded", During::kAnotherFileLoaded, true, 1, true},
    {"FileExitInTheMainWindow", During::kFileExit, false, 1, false},
};

void PrintTo(const AfterTheWait& c, std::ostream* out) { *out << c.name; }

class BatchRunWait : public BatchWindowBesideMain, public ::testing::WithParamInterface<AfterTheWait> {};

const std::vector<std::string> kOtherTicks = {"T8", "T8_1", "T8_2", "T8_4"};

void queueTheUsersInput(During during, frmBatchFile& batch, frmMain& mainWindow) {
  switch (during) {
    case During::kEscape: queueKey(&batch, Qt::Key_Escape, Qt::NoModifier); return;
    case During::kCloseRequest: QWindowSystemInterface::handleCloseEvent<Async>(batch.windowHandle()); return;
    case During::kCloseClicked: queueClick(batch.findChild<QToolButton*>(QStringLiteral("imgClose"))); return;
    case During::kRunClickedAgain: queueClick(batch.findChild<QToolButton*>(QStringLiteral("imgRun"))); return;
    case During::kAnotherFileLoaded: queueClick(batch.findChild<QToolButton*>(QStringLiteral("imgLoad"))); return;
    case During::kFileExit: queueKey(&mainWindow, Qt::Key_X, Qt::ControlModifier); return;   // its shortcut
  }
}

// Run clicked with the log on while another program holds the record's lock (here another open
// of the lock file, which flock tells apart as it would another program's); the user's input
// arrives during the wait. Once the lock is let go, the run goes on with the window as it was
// when Run was clicked, and the input takes effect after it: nothing touches a window that is
// gone, and the log is emptied only for a run that ran.
TEST_P(BatchRunWait, WhatTheUserDoesDuringTheWaitTakesEffectOnlyAfterIt) {
  const AfterTheWait& c = GetParam();
  platform::qt::QtMessagePump qtPump;
  const platform::fakes::ScopedMessagePump pump(qtPump);
  const std::string log = (folder_ / "log.txt").string();
  const std::string row = "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10\r\n";
  chosen_ = (folder_ / "other.bt").string();
  CBatchTestFile other;
  other.Version(remote_codec::ProgramVersionText());
  for (const std::string& key : kOtherTicks) other.AddTestId(key, key);
  std::string error;
  ASSERT_TRUE(other.Save2File(chosen_, error)) << error;
  ASSERT_TRUE(hvxtest::appendBatchLogLine(log, row));   // a log of ours, re-written by Run
  const std::string before = testing::readFile(log);
  auto mainWindow = openMainWindow();
  QPointer<frmBatchFile> batch = openBatchWindow(mainWindow.get());
  batch->node("T2_1")->setCheckState(0, Qt::Checked);
  batch->txtFileName()->setText(QString::fromStdString(log));
  batch->rbLogRewrite(0)->setChecked(true);
  mainWindow->activateWindow();   // File > Exit's shortcut belongs to the active main window
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));

  platform::UniqueFd holder(::open(hvxtest::writtenLogsLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  // At the wait's first turn the input is queued. The holder lets go once it has been taken
  // (a wait that hands the window the user's input) or once it has stayed queued through many
  // turns of the wait's loop, each of which handled this timer (a wait that holds it).
  int turns = 0;
  QTimer during;
  during.setInterval(10);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (turns++ == 0) {
      queueTheUsersInput(c.during, *batch, *mainWindow);
      return;
    }
    if (QWindowSystemInterface::windowSystemEventsQueued() == 0 || turns > 50) {
      holder.reset();
      during.stop();
    }
  });
  during.start();
  QTest::mouseClick(batch->findChild<QToolButton*>(QStringLiteral("imgRun")), Qt::LeftButton);
  EXPECT_FALSE(holder.get() >= 0) << "the run ended before the lock was let go";
  holder.reset();
  during.stop();
  deliverEverythingQueued();

  EXPECT_EQ(runs_.size(), c.runs);
  for (const Run& run : runs_) {
    EXPECT_TRUE(run.logging);
    EXPECT_EQ(run.tests, 1) << "the run queued what was ticked when Run was clicked";
  }
  EXPECT_EQ(testing::readFile(log), runs_.empty() ? before : "");
  EXPECT_TRUE(ui_.messageBoxes().empty()) << ui_.messageBoxes().front().text;
  EXPECT_EQ(!batch.isNull(), c.windowStays);
  if (batch) {
    EXPECT_TRUE(batch->isVisible());
    EXPECT_EQ(batch->BatchFile(), c.otherFileShown ? chosen_ : "");
    const std::vector<std::string> shown = c.otherFileShown ? kOtherTicks : std::vector<std::string>{"T2_1"};
    EXPECT_EQ(batch->tickedKeys(), shown);
  } else {
    EXPECT_EQ(BatchWindowsOpen(), 0);
    EXPECT_FALSE(batchLogState().open);
  }
  EXPECT_EQ(mainWindow->isVisible(), c.during != During::kFileExit);
  mainWindow.reset();
  deliverEverythingQueued();
}

INSTANTIATE_TEST_SUITE_P(DuringTheWait, BatchRunWait, ::testing::ValuesIn(kDuringTheWait),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hvx::desk

namespace hvx::desk {
namespace {

// Work queued by the program itself (not the user's input, which the wait holds) that closes the
// batch window while Run waits: the run does not go on in a window that is closed, whether the
// close deletes it (as the Tests menu's windows) or the window stays until its caller ends (as
// the wizard's modal one).
TEST_F(BatchWindowBesideMain, WorkQueuedDuringTheWaitThatClosesTheWindowEndsTheRunThere) {
  platform::qt::QtMessagePump qtPump;
  const platform::fakes::ScopedMessagePump pump(qtPump);
  auto mainWindow = openMainWindow();
  for (const bool deletedOnClose : {true, false}) {
    SCOPED_TRACE(deletedOnClose ? "deleted once closed" : "kept once closed");
    QPointer<frmBatchFile> batch = openBatchWindow(mainWindow.get());
    batch->setAttribute(Qt::WA_DeleteOnClose, deletedOnClose);
    batch->node("T2_1")->setCheckState(0, Qt::Checked);
    // A log of ours in re-write mode: a run called off during the wait neither empties it nor
    // notes it in the record.
    const std::string log = (folder_ / "log.txt").string();
    ASSERT_TRUE(hvxtest::appendBatchLogLine(log, "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10"));
    const std::string before = testing::readFile(log);
    const std::string record = testing::readFile(hvxtest::writtenLogsRecordPath());
    batch->txtFileName()->setText(QString::fromStdString(log));
    batch->rbLogRewrite(0)->setChecked(true);

    platform::UniqueFd holder(::open(hvxtest::writtenLogsLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    // Closed at the wait's first turn; the holder lets go once the window is closed (and gone,
    // where closing deletes it).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    QTimer during;
    during.setInterval(10);
    QObject::connect(&during, &QTimer::timeout, [&] {
      const bool done = deletedOnClose ? batch.isNull() : !batch->isVisible();
      if (!done) batch->close();
      if (done || std::chrono::steady_clock::now() > giveUp) {
        holder.reset();
        during.stop();
      }
    });
    during.start();
    QTest::mouseClick(batch->findChild<QToolButton*>(QStringLiteral("imgRun")), Qt::LeftButton);
    deliverEverythingQueued();
    EXPECT_EQ(batch.isNull(), deletedOnClose);
    EXPECT_TRUE(runs_.empty());
    EXPECT_TRUE(ui_.messageBoxes().empty()) << ui_.messageBoxes().front().text;
    EXPECT_EQ(BatchWindowsOpen(), 0);
    EXPECT_EQ(testing::readFile(log), before);
    EXPECT_EQ(testing::readFile(hvxtest::writtenLogsRecordPath()), record);
    delete batch.data();
  }
}

}  // namespace
}  // namespace hvx::desk
