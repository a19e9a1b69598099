// The drive and adapter pickers and the log viewer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "desk/testrun/pickers/frm_log.h"
#include "desk/testrun/pickers/pickers.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"
#include "tests/support/tab_walk.h"

namespace hvx::desk {
namespace {

TEST(Pickers, DrivePickerListsTheDrivesOfItsTypeAndAnswersTheLetter) {
  testing::FakeMachine machine;   // fixed C: and D:
  frmSelectDrive picker(&machine);
  picker.DriveType = kDriveFixed;
  picker.Form_Load();
  ASSERT_EQ(picker.cmbDrives()->count(), 2);
  EXPECT_EQ(picker.cmbDrives()->itemText(0), "C:\\");
  EXPECT_EQ(picker.cmbDrives()->currentIndex(), 0);
  picker.cmbDrives()->setCurrentIndex(1);
  picker.imgOK_Click();
  EXPECT_EQ(picker.DriveNo, 3);
  picker.imgCancel_Click();
  EXPECT_EQ(picker.DriveNo, -1);

  machine.drives.clear();   // no drive of the type: OK answers -1
  frmSelectDrive none(&machine);
  none.DriveType = kDriveCdRom;
  none.Form_Load();
  EXPECT_EQ(none.cmbDrives()->count(), 0);
  none.imgOK_Click();
  EXPECT_EQ(none.DriveNo, -1);
}

TEST(Pickers, AdapterPickerAnswersTheIndexInItsList) {
  frmSelectNetcard picker;
  EXPECT_EQ(picker.NetCardID, -1);
  picker.cmbNetcard()->addItems({"eth0", "wlan0"});
  picker.cmbNetcard()->setCurrentIndex(1);
  picker.imgOK_Click();
  EXPECT_EQ(picker.NetCardID, 1);
  picker.imgCancel_Click();
  EXPECT_EQ(picker.NetCardID, -1);
}

TEST(Pickers, LogViewerShowsTheFileLineByLineOrTheString) {
  const auto file = testing::scratchFolder("log_viewer") / "log.txt";
  std::ofstream(file, std::ios::binary) << "  a   OK\r\n\r\n      comment\nlast";
  frmLog viewer;
  viewer.LogFile = file.string();
  viewer.Form_Load();
  EXPECT_EQ(viewer.LogString, "  a   OK\r\n\r\n      comment\r\nlast\r\n");
  EXPECT_TRUE(viewer.txtLog()->isReadOnly());
  EXPECT_EQ(viewer.windowTitle(), "Log");

  frmLog missing;   // a file that is not there: the viewer says so instead of showing nothing
  missing.LogFile = (file.parent_path() / "none.txt").string();
  missing.LogString = "ignored";
  missing.Form_Load();
  EXPECT_EQ(missing.txtLog()->toPlainText().toStdString(),
            "Cannot open the log file " + missing.LogFile + ": it cannot be opened (No such file or directory).");

  frmLog text;
  text.LogString = "session";
  text.Form_Load();
  EXPECT_EQ(text.txtLog()->toPlainText(), "session");
}

// A log just past the viewer's bound: the notice that it was cut stands above the text, seen
// without scrolling and wrapped to the window's width, and the text starts with the log's own
// first line. A log read whole shows no notice.
TEST(Pickers, LogViewerSaysAboveTheTextThatALogWasCut) {
  const auto file = testing::scratchFolder("log_viewer_cut") / "SessionLog.log.txt";
  const std::string line = "  Test                                        OK        10:00:00   10:00:01\r\n";
  {
    std::ofstream out(file, std::ios::binary);
    out << "Test Log   Monday, 14 December 2026\r\n";
    for (size_t written = 0; written <= kMaxShownLogBytes; written += line.size()) out << line;
  }
  frmLog viewer;
  viewer.LogFile = file.string();
  viewer.show();
  ASSERT_TRUE(viewer.isVisible());
  QLabel* notice = viewer.lblCut();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  // Laid out as the window is drawn: once the layout has placed the notice.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (notice->geometry().top() <= 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(notice->text().toStdString(),
            "Only the first 4 MiB of the log file " + file.string() + " are shown: the file is longer.");
  // Above the text, inside the window, as wide as the text at most: nothing runs off an edge.
  const QRect label = notice->geometry();
  const QRect text = viewer.txtLog()->geometry();
  EXPECT_LE(label.bottom(), text.top()) << "the notice is above the text";
  EXPECT_GE(label.top(), 0);
  EXPECT_LE(label.right(), viewer.width());
  EXPECT_LE(label.width(), text.width());
  EXPECT_LE(notice->minimumSizeHint().width(), label.width()) << "no line of the notice runs past its width";
  EXPECT_GE(label.height(), notice->heightForWidth(label.width())) << "the whole notice fits, wrapped";
  EXPECT_EQ(viewer.txtLog()->document()->firstBlock().text().toStdString(), "Test Log   Monday, 14 December 2026");
  // A picture for a look by hand, when asked for: HVX_SHOT_DIR=/tmp/shots.
  if (const char* dir = std::getenv("HVX_SHOT_DIR"))
    viewer.grab().save(QString::fromStdString(std::string(dir) + "/log-viewer-cut.png"));
  EXPECT_EQ(viewer.txtLog()->toPlainText().toStdString().find("Only the first"), std::string::npos);

  frmLog whole;
  whole.LogString = "a short log\r\n";
  whole.show();
  EXPECT_FALSE(whole.lblCut()->isVisible());
}

// What the viewers read of a log: the whole path named in every message (a relative name taken
// from the current folder), anything but a regular file refused at once, a read that fails said
// as such, and a log past the bound cut at a line's end with a notice that says so.
TEST(Pickers, ALogIsReadFromWhatWasJudgedWithinItsBoundAndEveryMessageNamesItsWholePath) {
  namespace fs = std::filesystem;
  const fs::path folder = testing::scratchFolder("log_reading");
  const fs::path pipe = folder / "pipe.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(folder / "short.log", std::ios::binary) << "one\ntwo";
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  const LogReading relative = ReadLog("short.log");
  const LogReading relativeMissing = ReadLog("./none.log");
  fs::current_path(here);
  EXPECT_EQ(relative.path, (folder / "short.log").string());
  EXPECT_EQ(relative.text, "one\ntwo");
  EXPECT_FALSE(relative.cut);
  EXPECT_EQ(LogViewText(relative, true), "one\r\ntwo\r\n");
  EXPECT_EQ(LogViewText(relative, false), "one\ntwo");
  EXPECT_EQ(relativeMissing.problem, "Cannot open the log file " + (folder / "./none.log").string() +
                                         ": it cannot be opened (No such file or directory).");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadLog(pipe.string()).problem, "Cannot open the log file " + pipe.string() + ": it is not a regular file.");
  EXPECT_EQ(ReadLog(folder.string()).problem, "Cannot open the log file " + folder.string() + ": it is not a regular file.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "waited on the FIFO";

  // A line of 100 bytes over and over, past the bound: cut after the last whole line within it.
  const std::string line = std::string(99, 'x') + "\n";
  const size_t lines = kMaxShownLogBytes / line.size() + 10;
  {
    std::ofstream big(folder / "big.log", std::ios::binary);
    for (size_t i = 0; i < lines; ++i) big << line;
  }
  const LogReading big = ReadLog((folder / "big.log").string());
  EXPECT_TRUE(big.problem.empty()) << big.problem;
  EXPECT_TRUE(big.cut);
  EXPECT_EQ(big.text.size(), kMaxShownLogBytes / line.size() * line.size());
  EXPECT_EQ(big.text.back(), '\n');
  EXPECT_EQ(LogViewText(big, false), big.text) << "the notice is no line of the log";
  EXPECT_EQ(LogCutNotice(big),
            "Only the first 4 MiB of the log file " + (folder / "big.log").string() + " are shown: the file is longer.");
  EXPECT_EQ(LogCutNotice(relative), "");

  // A regular file whose read fails: this process's own memory, read where nothing is mapped.
  const LogReading unreadable = ReadLog("/proc/self/mem");
  if (unreadable.problem.rfind("Cannot open", 0) == 0) GTEST_SKIP() << unreadable.problem;
  EXPECT_EQ(unreadable.problem, "Cannot read the log file /proc/self/mem (Input/output error).");
}

// The pickers and the viewer from the keyboard alone, shown and active as a user meets them.
constexpr int kActivationMs = 30000;

bool showActive(QWidget& window) {
  window.show();
  return QTest::qWaitForWindowActive(&window, kActivationMs);
}

TEST(PickerKeys, TabReachesEveryControlEachNamedByItsCaptionOrLabel) {
  using Stop = testsupport::TabStop;
  testing::FakeMachine machine;
  frmSelectDrive drive(&machine);
  drive.DriveType = kDriveFixed;
  frmSelectNetcard adapter;
  adapter.cmbNetcard()->addItems({"eth0", "wlan0"});
  frmLog viewer;
  viewer.LogString = "a log\r\n";
  struct Case {
    QDialog* window;
    std::vector<Stop> stops;
  } cases[] = {
      {&drive, {{"cmbDrives", "Please select a drive from the list:"}, {"imgOK", "OK"}, {"imgCancel", "Cancel"}}},
      {&adapter,
       {{"cmbNetcard", "Please select a net card from the list :"}, {"imgOK", "OK"}, {"imgCancel", "Cancel"}}},
      {&viewer, {{"txtLog", "Log"}, {"imgClose", "Close"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString());
    ASSERT_TRUE(showActive(*c.window));
    EXPECT_EQ(testsupport::walkTabStops(c.window), c.stops);
    c.window->hide();
  }
}

// Return presses the default button (OK) from the list and a focused button from itself; Space
// presses a focused button; Escape cancels as Cancel does.
TEST(PickerKeys, ReturnChoosesSpacePressesAndEscapeCancels) {
  struct Case {
    const char* focus;   // the control the keyboard user is on
    Qt::Key key;
    int result;
    int32_t driveNo;
  } cases[] = {
      {"cmbDrives", Qt::Key_Return, QDialog::Accepted, 3},
      {"cmbDrives", Qt::Key_Enter, QDialog::Accepted, 3},
      {"imgOK", Qt::Key_Return, QDialog::Accepted, 3},
      {"imgOK", Qt::Key_Space, QDialog::Accepted, 3},
      {"imgCancel", Qt::Key_Return, QDialog::Rejected, -1},
      {"imgCancel", Qt::Key_Space, QDialog::Rejected, -1},
      {"cmbDrives", Qt::Key_Escape, QDialog::Rejected, -1},
      {"imgOK", Qt::Key_Escape, QDialog::Rejected, -1},
  };
  testing::FakeMachine machine;   // fixed C: and D:
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + " key " + std::to_string(c.key));
    frmSelectDrive picker(&machine);
    picker.DriveType = kDriveFixed;
    ASSERT_TRUE(showActive(picker));
    picker.cmbDrives()->setCurrentIndex(1);   // D:
    picker.DriveNo = 99;                      // neither answer yet
    auto* target = picker.findChild<QWidget*>(QString::fromUtf8(c.focus));
    ASSERT_TRUE(testsupport::tabTo(&picker, target));
    QTest::keyClick(target, c.key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.isVisible(); }, kActivationMs));
    EXPECT_EQ(picker.result(), c.result);
    EXPECT_EQ(picker.DriveNo, c.driveNo);
  }
}

TEST(PickerKeys, TheViewerClosesByReturnEscapeOrItsButtonAndAClickLeavesTheFocus) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    frmLog viewer;
    viewer.LogString = "line one\r\nline two\r\n";
    ASSERT_TRUE(showActive(viewer));
    ASSERT_TRUE(viewer.txtLog()->hasFocus());
    QTest::keyClick(viewer.txtLog(), key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.isVisible(); }, kActivationMs)) << key;
  }
  frmLog viewer;
  viewer.LogString = "line one\r\n";
  ASSERT_TRUE(showActive(viewer));
  auto* close = viewer.findChild<QPushButton*>("imgClose");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(testsupport::tabTo(&viewer, close));
  QTest::keyClick(close, Qt::Key_Space);
  EXPECT_FALSE(viewer.isVisible());
  // A click closes too, and never moved the focus off the text first.
  frmLog clicked;
  clicked.LogString = "line one\r\n";
  ASSERT_TRUE(showActive(clicked));
  auto* button = clicked.findChild<QPushButton*>("imgClose");
  bool textHadFocus = false;
  QObject::connect(button, &QPushButton::pressed, [&] { textHadFocus = clicked.txtLog()->hasFocus(); });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(textHadFocus);
  EXPECT_FALSE(clicked.isVisible());
}

}  // namespace
}  // namespace hvx::desk
