// The program's own start-up steps, offscreen and with a page view that shows nothing.
#include <QApplication>
#include <QImage>
#include <QSplashScreen>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "desk/main/desk_app.h"
#include "desk/main/global_settings.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "platform/fakes/recording_ui.h"
#include "platform/paths.h"
#include "runtime/clock.h"
#include "runtime/native_binding.h"
#include "tests/support/folder_listing.h"

namespace hvx::desk {
namespace {

// Reads the whole file in binary, so the log's "\r\n" line ends are compared exactly as written; a
// file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProgramStart, ClearsOldFilesWritesTheLogHeaderAndShowsTheMainWindow) {
  // QApplication holds on to argc and argv for as long as it lives, so they are static here to
  // outlive it.
  static int argc = 1;
  static char name[] = "desk_main_start";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  const std::string bin = std::getenv("HVX_BIN_DIR");
  NativeLibrary::overridePath("HalvexNICTest", bin + "/libHalvexNICTest.so");
  NativeLibrary::overridePath("HalvexDisc", bin + "/libHalvexDisc.so");
  NativeLibrary::overridePath("HalvexCPU", bin + "/libHalvexCPU.so");

  // What an earlier run left behind.
  platform::userDataFolder(true);
  { std::ofstream(hddXmlPath()) << "<HDD/>"; }
  { std::ofstream(sessionLogPath()) << "old log\r\n"; }

  MemorySettingsStore settings;
  // "0" turns the startup wizard off, so Main ends once the main window is shown, with no wizard
  // pages and no tip of the day.
  settings.SaveSetting("Settings", "StartupWizard", "0");
  settings.SaveSetting("Settings", "UserName", "Dana");
  DeskApplication::Options options;
  options.programFolder = std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data";
  options.settings = &settings;
  options.webView = false;
  {
    DeskApplication desk(options);
    Main(desk);

    // The "<HDD/>" written above stands in for an earlier run's dump; the start removes it.
    EXPECT_FALSE(std::ifstream(hddXmlPath()).good()) << "XML_HDD.xml is deleted at every start";
    EXPECT_EQ(hardDiskDumpPath(), hddXmlPath()) << "and is this run's dump";
    EXPECT_EQ(readAll(sessionLogPath()), sessionLogHeader(clock().now()));
    EXPECT_EQ(GlobalSettings().UserName, "Dana");
    EXPECT_EQ(GlobalSettings().StartupWizard, "0");
    // SnapContent is never saved in this store, so this is the value the loaded settings fall back
    // to.
    EXPECT_EQ(GlobalSettings().SnapContent, "11111111111111111111");
    ASSERT_NE(gobjHardwareConfiguration(), nullptr);

    frmMain* window = desk.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Halvex Pro With Quorvane (local mode)");
    const auto hostname = systemComputerName();
    // value_or("") covers a computer name the system cannot give, which would leave the item as
    // "COMPUTER - ".
    EXPECT_EQ(window->treeView()->topLevelItem(0)->text(0).toStdString(), "COMPUTER - " + hostname.value_or(""));
    // The splash is gone once the main window is shown.
    for (QWidget* top : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<QSplashScreen*>(top) != nullptr && top->isVisible());
    // The first page is requested and completes through the event loop.
    for (int i = 0; i < 50 && !window->pageHost().mbPageReady(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The loop above gives up after 50 rounds of up to 20 ms each, so the first page (ID 0) has
    // about a second to complete.
    EXPECT_TRUE(window->pageHost().mbPageReady());
    EXPECT_EQ(window->pageHost().mlngPageID(), 0);
    window->close();
  }
  EXPECT_TRUE(settings.contains("Settings", "MainWidth")) << "closing saves the placement";
  NativeLibrary::clearOverrides();
}

// A program that could not lock its data folder may share it with another one unnoticed: its
// whole start changes nothing there (the hard-disk dump, the session log and the one before,
// a link under the dump's name, byte for byte, inode and time), it writes no dump, and its
// runs add nothing to the session log there.
TEST(ProgramStart, WithoutTheDataFolderLockNothingInTheFolderChanges) {
  static int argc = 1;
  static char name[] = "desk_main_start";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  const std::string bin = std::getenv("HVX_BIN_DIR");
  NativeLibrary::overridePath("HalvexNICTest", bin + "/libHalvexNICTest.so");
  NativeLibrary::overridePath("HalvexDisc", bin + "/libHalvexDisc.so");
  NativeLibrary::overridePath("HalvexCPU", bin + "/libHalvexCPU.so");
  const std::string folder = platform::userDataFolder(true);
  // The earlier log carries a header from a fixed time and a line from another program, so any
  // rewrite or rotation by this start would show up in the listing.
  const std::string earlier = sessionLogHeader(DateTime{2026, 12, 12, 9, 0, 0}) + "Another program's result\r\n";
  { std::ofstream(sessionLogPath(), std::ios::binary) << earlier; }
  { std::ofstream(previousSessionLogPath(sessionLogPath()), std::ios::binary) << "the run before\r\n"; }
  { std::ofstream(hddXmlPath(), std::ios::binary) << "<HARDDISKS/>\r\n"; }
  const std::string linked = folder + "/XML_HDD.xml.link";
  // Removes a link left by an earlier run, because ::symlink fails when the name already exists.
  std::remove(linked.c_str());
  ASSERT_EQ(::symlink("nowhere", linked.c_str()), 0);
  // The listing records content, inode and time for each entry, including the dangling link, so
  // "after" must match it in every respect.
  const testsupport::FolderListing before = testsupport::listFolder(folder);

  MemorySettingsStore settings;
  settings.SaveSetting("Settings", "StartupWizard", "0");
  DeskApplication::Options options;
  options.programFolder = std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data";
  options.settings = &settings;
  options.webView = false;
  // With this false, the application behaves as one that could not lock the data folder.
  options.dataFolderHeld = false;
  {
    DeskApplication desk(options);
    Main(desk);
    ASSERT_NE(desk.mainWindow(), nullptr);
    EXPECT_TRUE(desk.mainWindow()->isVisible());
    // An empty dump path means no dump is written for this run.
    EXPECT_EQ(hardDiskDumpPath(), "") << "no dump is written into a folder this program does not hold";
    desk.mainWindow()->close();
  }
  // Nor does a run add its lines to the log there; it is told why.
  std::string error;
  EXPECT_FALSE(appendSessionLogLine(sessionLogPath(), "A result", &error));
  EXPECT_EQ(error, "cannot write " + sessionLogPath() +
                       ": this program does not hold its data folder, so the session log there is left as it is");
  const testsupport::FolderListing after = testsupport::listFolder(folder);
  EXPECT_EQ(after, before) << "before:\n" << testsupport::describe(before) << "after:\n" << testsupport::describe(after);
  EXPECT_TRUE(ui.messageBoxes().empty());
  std::remove(linked.c_str());
  NativeLibrary::clearOverrides();

  options.dataFolderHeld = true;
  DeskApplication held(options);
  // A second application that does hold the folder: recreating the log moves the earlier one to
  // the previous-log path, and appending succeeds again.
  held.recreateSessionLog();
  EXPECT_EQ(readAll(previousSessionLogPath(sessionLogPath())), earlier) << "held, the start keeps it as the previous log";
  EXPECT_TRUE(appendSessionLogLine(sessionLogPath(), "A result", &error)) << error;
}

}  // namespace
}  // namespace hvx::desk

namespace hvx::desk {
namespace {

TEST(ProgramFolder, HoldsTheDrawnButtonPicturesAndTheHelpPage) {
  const std::string bin = std::getenv("HVX_BIN_DIR");
  for (const char* name : {"Pause.bmp", "Resume.bmp", "CloseSmall.bmp", "Search.bmp", "StopSearch.bmp"}) {
    const QImage image(QString::fromStdString(bin + "/ButtonsImage/" + name));
    EXPECT_FALSE(image.isNull()) << name;
    // Each button picture must load and be 112 by 28 pixels.
    EXPECT_EQ(image.size(), QSize(112, 28)) << name;
  }
  EXPECT_TRUE(std::ifstream(bin + "/Help/HalvexController.html").good());
  EXPECT_FALSE(std::ifstream(bin + "/CMakeLists.txt").good()) << "build files stay out of the program folder";
}

}  // namespace
}  // namespace hvx::desk
