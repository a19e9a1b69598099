// The whole program with its web view, offscreen: page 4 holds the summary report of this
// machine, File > Save as writes it as a stand-alone page, and a snapshot window made from the
// main window's sources builds the same report and its hard-disk dump. A program of its own, so
// its data folder is its own.
#include <QAction>
#include <QProcess>
#include <QProcessEnvironment>
#include <QApplication>
#include <QSysInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "desk/main/desk_app.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/pages/commands/page_commands.h"
#include "desk/pages/commands/save_as.h"
#include "desk/pages/snapshot/frm_snapshot.h"
#include "desk/pages/web_page_view.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/webview_support.h"

namespace hvx::desk {
namespace {

using hvx::testsupport::evaluate;
using hvx::testsupport::waitFor;

// The program's libraries from the build's program folder.
void bindProgramLibraries() {
  const std::string bin = std::getenv("HVX_BIN_DIR");
  for (const char* library : {"HalvexDisc", "HalvexNICTest", "HalvexCPU"})
    NativeLibrary::overridePath(library, bin + "/lib" + library + ".so");
}

using ScriptedDialogs = testsupport::ScriptedSaveDialogs;

TEST(Program, PageFourShowsTheReportOfThisMachineAndSavesItAsAStandAlonePage) {
  const std::string bin = std::getenv("HVX_BIN_DIR");
  bindProgramLibraries();
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  MemorySettingsStore settings;
  settings.SaveSetting("Settings", "StartupWizard", "0");
  settings.SaveSetting("Settings", "SnapOwner", "\u00B7Ann Lee\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7"
                                                "\u00B7\u00B7\u00B7Sam Tech\u00B7");
  DeskApplication::Options options;
  options.programFolder = bin;
  options.settings = &settings;
  options.webView = true;
  DeskApplication desk(options);
  Main(desk);
  frmMain* window = desk.mainWindow();
  ASSERT_NE(window, nullptr);
  auto* view = qobject_cast<WebPageView*>(window->browserWidget());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitFor([&] { return window->pageHost().mbPageReady(); }));

  window->menuItem("mnuComputerSnapshot")->trigger();
  ASSERT_TRUE(waitFor([&] {
    return window->pageHost().mlngPageID() == 4 && window->pageHost().mbPageReady() &&
           evaluate(*view, "document.querySelector('#divContent .report') ? 'yes' : 'no'") == "yes";
  }));
  const QString shown = evaluate(*view, "document.body.innerText");
  EXPECT_TRUE(shown.contains("Snapshot Information"));
  EXPECT_TRUE(shown.contains("Sam Tech"));
  // The computer's name, as the system gives it.
  EXPECT_TRUE(shown.contains(QSysInfo::machineHostName())) << QSysInfo::machineHostName().toStdString();
  for (const auto& box : ui.messageBoxes()) ADD_FAILURE() << box.title << ": " << box.text;
  if (const char* dir = std::getenv("HVX_SHOT_DIR")) {
    waitFor([] { return false; }, 1500);
    window->grab().save(QString::fromStdString(std::string(dir) + "/page4.png"));
  }

  // File > Save as writes the page the user sees, as HTML, and leaves no temporary page.
  auto dialogs = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* scripted = dialogs.get();
  const std::string saved = std::string(std::getenv("HVX_DATA_DIR")) + "/page4.htm";
  std::filesystem::remove(saved);
  scripted->target = ISaveAsDialogs::Target{saved, false};
  window->setPageCommandParts(std::move(dialogs), nullptr);
  window->menuItem("mnuFileSaveAs")->trigger();
  EXPECT_TRUE(scripted->warnings.empty()) << scripted->warnings.front();
  EXPECT_EQ(scripted->advice, (std::vector<std::string>{kSaveAdvice}));
  EXPECT_NE(testsupport::ReadFile(saved).find("Sam Tech"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(standAloneTempPath()));

  // The snapshot window from the same sources: its report, and the hard-disk dump in the
  // per-user data folder.
  std::filesystem::remove(hddXmlPath());
  frmSnapShot snapshot(window->SnapshotWindowServices(), window);
  snapshot.show();
  ASSERT_TRUE(waitFor([&] {
    return snapshot.builds() == 1 &&
           evaluate(snapshot.wbBrowser(), "document.querySelector('#divContent .report') ? 'yes' : 'no'") == "yes";
  }));
  EXPECT_TRUE(evaluate(snapshot.wbBrowser(), "document.body.innerText").contains("Sam Tech"));
  EXPECT_NE(testsupport::ReadFile(hddXmlPath()).find("<HARDDISKS"), std::string::npos);
  EXPECT_EQ(hddXmlPath().rfind(std::getenv("HVX_DATA_DIR"), 0), 0u);
  snapshot.close();

  // The wizard's report page opens the same window, modal over the page that asked.
  bool ownedByWindow = false, built = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* report = qobject_cast<frmSnapShot*>(QApplication::activeModalWidget());
    if (!report) return;
    poll.stop();
    ownedByWindow = report->parentWidget() == window;
    built = waitFor([&] { return report->builds() == 1; });
    report->reject();
  });
  poll.start();
  desk.systemTools().services().links.showSnapshotReport(window);
  EXPECT_TRUE(ownedByWindow);
  EXPECT_TRUE(built);
  window->close();
  NativeLibrary::clearOverrides();
}

// Run in a child process by the test below (HVX_SAVE_EXIT_FOLDER names its folder): the whole
// program refuses File > Save as and the snapshot window's Save under a link to a FIFO and a
// link that leads nowhere, then File > Exit closes every window.
TEST(Program, RefusedSavesThenFileExit) {
  const char* place = std::getenv("HVX_SAVE_EXIT_FOLDER");
  if (place == nullptr) GTEST_SKIP() << "run by AfterRefusedSavesFileExitEndsTheProgramAndLeavesNoProcess";
  bindProgramLibraries();
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  MemorySettingsStore settings;
  settings.SaveSetting("Settings", "StartupWizard", "0");
  DeskApplication::Options options;
  options.programFolder = std::getenv("HVX_BIN_DIR");
  options.settings = &settings;
  options.webView = true;
  DeskApplication desk(options);
  Main(desk);
  frmMain* window = desk.mainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitFor([&] { return window->pageHost().mbPageReady(); }));
  auto dialogs = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* scripted = dialogs.get();
  window->setPageCommandParts(std::move(dialogs), nullptr);
  frmSnapShot::Services services = window->SnapshotWindowServices();
  services.dialogs = scripted;
  auto* snapshot = new frmSnapShot(services, window);
  snapshot->show();
  ASSERT_TRUE(waitFor([&] { return snapshot->builds() == 1; }));

  for (const char* name : {"to-pipe.mht", "nowhere.htm"}) {
    SCOPED_TRACE(name);
    scripted->target = ISaveAsDialogs::Target{std::string(place) + "/" + name, true};
    for (const bool fromSnapshot : {false, true}) {
      scripted->warnings.clear();
      if (fromSnapshot) {
        snapshot->imgSave_Click();
      } else {
        window->menuItem("mnuFileSaveAs")->trigger();
      }
      ASSERT_EQ(scripted->warnings.size(), 1u);
      EXPECT_EQ(scripted->warnings[0].rfind("Cannot write ", 0), 0u) << scripted->warnings[0];
    }
  }
  window->menuItem("mnuFileExit")->trigger();
  EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
  NativeLibrary::clearOverrides();
}

// Whether any process still carries `mark` in its environment: the program and every process
// its web engine started inherit it.
bool anyProcessMarked(const std::string& mark) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environment = testsupport::ReadFile((entry.path() / "environ").string());
    if (environment.find(mark) != std::string::npos) return true;
  }
  return false;
}

// After refused saves, File > Exit ends the program and nothing of it stays: no web-engine
// process waits on the FIFO (it has no reader, as a FIFO left lying about has none), and no
// file is made where the dangling link points.
TEST(Program, AfterRefusedSavesFileExitEndsTheProgramAndLeavesNoProcess) {
  if (std::getenv("HVX_SAVE_EXIT_FOLDER") != nullptr) GTEST_SKIP() << "the parent run only";
  namespace fs = std::filesystem;
  testsupport::TempFolder folder("hvx-save-exit");
  ASSERT_EQ(::mkfifo((folder.path() + "/pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", folder.path() + "/to-pipe.mht");
  fs::create_symlink("kept/gone.htm", folder.path() + "/nowhere.htm");
  const std::string mark = "HVX_SAVE_EXIT_MARK=" + std::to_string(::getpid()) + "-" + folder.path();

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HVX_SAVE_EXIT_FOLDER", QString::fromStdString(folder.path()));
  env.insert("HVX_DATA_DIR", QString::fromStdString(folder.path() + "/data"));
  env.insert("HVX_SAVE_EXIT_MARK", QString::fromStdString(mark.substr(mark.find('=') + 1)));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Program.RefusedSavesThenFileExit")});
  // Generous: the program starts its web engine under the sanitizers on a shared machine.
  const bool ended = child.waitForFinished(180000);
  const std::string output = child.readAll().toStdString();
  if (!ended) {
    child.kill();
    child.waitForFinished(30000);
  }
  ASSERT_TRUE(ended) << "the program did not end\n" << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_TRUE(waitFor([&] { return !anyProcessMarked(mark); }, 60000)) << "a process of the program is left";
  EXPECT_FALSE(fs::exists(folder.path() + "/kept")) << "a file was made where the dangling link points";
}

}  // namespace
}  // namespace hvx::desk
