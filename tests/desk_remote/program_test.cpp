// HalvexDesk (offscreen, in this process) and HalvexRemoteClient (a second process) on
// loopback, in both run modes: the handshake, the Computer page from the tested computer's
// description, processor and memory tests run there with their reports in the test window and
// the session log, pause/resume, abort while paused, keep-alive, and the tested computer killed
// in the middle of a run. The tested side reads a system tree of its own (a copy of a fixture
// machine with little free memory), so what the page shows can only have come from it and the
// memory test stays a few megabytes.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "desk/main/desk_app.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/main/tools_remote_link.h"
#include "desk/pages/page_document.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/run_test_window.h"
#include "desk/tools/frm_cleanup_tools.h"
#include "remote_codec/messages.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "testlib/model/enums.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/remote_test_window.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/package_database.h"
#include "tests/support/temp_folder.h"

using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

namespace fs = std::filesystem;
using testing::pumpUntil;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Passes of a processor test that lasts long enough to be paused, resumed and aborted.
constexpr int32_t kLongRun = 20000000;

using testing::freePort;

using testing::TestedComputer;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RemotePrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::bindBuiltLibraries();
    // A fixture machine whose memory leaves a few megabytes for a one-per-cent memory test.
    const fs::path source = fs::path(env("HVX_TEST_FIXTURES")) / "hwdesc" / "intel-desktop" / "root";
    sysroot_ = fs::path(folder_.path()) / "root";
    fs::copy(source, sysroot_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::ofstream(sysroot_ / "proc" / "meminfo", std::ios::trunc)
        << "MemTotal:         524288 kB\nMemFree:          262144 kB\nMemAvailable:     262144 kB\n"
           "SwapTotal:             0 kB\nSwapFree:              0 kB\n";
    std::ifstream(sysroot_ / "proc" / "sys" / "kernel" / "hostname") >> peerName_;

    settings_.SaveSetting("Settings", "StartupWizard", "0");
    DeskApplication::Options options;
    options.programFolder = env("HVX_TEST_FIXTURES") + "/../../data";
    options.settings = &settings_;
    options.webView = false;
    desk_ = std::make_unique<DeskApplication>(options);
    Main(*desk_);
    window_ = desk_->mainWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(window_->remoteHooks(), nullptr);
    mode_ = remoteMode();
    ASSERT_NE(mode_, nullptr);
  }
  void TearDown() override {
    if (window_) window_->close();
    desk_.reset();
  }

  CRemote& remote() { return mode_->gobjRemote(); }
  MainWindowRemote& hooks() { return *window_->remoteHooks(); }
  std::string caption() const { return window_->windowTitle().toStdString(); }

  // The Computer page, filled through the link.
  std::string computerPage() {
    window_->pageHost().PushPage(0);
    pumpUntil([&] { return window_->pageHost().mbPageReady(); }, 15000);
    auto page = window_->pageHost().document();
    if (!page) return "";
    auto content = page->getElementById("divContent");
    return content ? content.innerText() : "";
  }

  // A remote run as a test page's starter makes it: the request, its acceptance, then the
  // test window. `during` acts on the window while it runs.
  std::vector<std::string> run(const std::function<void(IRemoteTestRequest&)>& add,
                               const std::function<void(frmTest&)>& during = nullptr) {
    std::unique_ptr<IRemoteTestRequest> request = mode_->newTestRequest();
    add(*request);
    EXPECT_TRUE(request->BuildAndSend());
    EXPECT_TRUE(mode_->waitForTestRequestAnswer());
    TestRunOptions options;
    options.window.remote = mode_;
    options.window.programFolder = env("HVX_TEST_FIXTURES") + "/../../data";
    return testing::runRemoteTestWindow(window_, options, during);
  }

  // The clean-up tools' link in client mode, connected to `tested`, which is started listening on
  // a free loopback port.
  void connectToolsLink(TestedComputer& tested, ToolsRemoteLink& link) {
    const uint16_t port = freePort();
    ASSERT_TRUE(tested.start({"--listen", QString::number(port)}));
    ASSERT_TRUE(tested.saw("listening on 127.0.0.1")) << tested.output();
    link.SocketRunMode(kClientMode);
    link.ServerAddress("127.0.0.1");
    link.ServerPort(port);
    EXPECT_EQ(link.ServerAddress(), "127.0.0.1");
    EXPECT_EQ(link.ServerPort(), port);
    hooks().mnuRemoteStart_Click();
    ASSERT_EQ(link.ConnectionStatus(), kConnected) << tested.output();
  }

  static bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempFolder folder_{"hvx-remote-programs"};
  fs::path sysroot_;
  std::string peerName_;
  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  std::unique_ptr<DeskApplication> desk_;
  frmMain* window_ = nullptr;
  RemoteMode* mode_ = nullptr;
};

TEST_F(RemotePrograms, ClientModeRunsTestsOnTheTestedComputer) {
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (local mode)");
  const uint16_t port = freePort();
  TestedComputer tested(sysroot_.string());
  ASSERT_TRUE(tested.start({"--listen", QString::number(port)}));
  ASSERT_TRUE(tested.saw("listening on 127.0.0.1")) << tested.output();

  remote().SocketRunMode(kClientMode);
  remote().ServerAddress("127.0.0.1");
  remote().ServerPort(port);
  hooks().mnuRemoteStart_Click();
  ASSERT_EQ(remote().ConnectionStatus(), kConnected) << tested.output();
  EXPECT_TRUE(ui_.messageBoxes().empty()) << "equal versions: no question";
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (remote mode - connected to computer 127.0.0.1)");
  EXPECT_EQ(window_->treeView()->topLevelItem(0)->text(0).toStdString(), "COMPUTER - 127.0.0.1");
  EXPECT_TRUE(tested.saw("<- 28 version query"));

  // The Computer page shows the tested computer's description.
  const std::string page = computerPage();
  EXPECT_NE(page.find(peerName_), std::string::npos) << page.substr(0, 400);
  EXPECT_TRUE(tested.saw("<- 6 description of component 14"));

  // The facade asks the tested computer.
  int32_t cores = -1;
  gobjHardwareConfiguration()->GetCoresCount(cores);
  EXPECT_GT(cores, 0);
  EXPECT_TRUE(tested.saw("<- 33 cores"));

  // A processor and a memory test run there; their reports reach the window and the log.
  const auto lines = run([](IRemoteTestRequest& r) {
    r.AddCPUTest(0, hvxtest::TEST_CPU_32BITSREGISTERS, 2000, 1, {1, 0});
    r.AddMemoryTest(1, hvxtest::TEST_MEMORY_FLOOD0, 1);
  });
  EXPECT_TRUE(hasLine(lines, "Test 32 bits registers ... OK")) << tested.output();
  EXPECT_TRUE(hasLine(lines, "Memory test - Flood 0 ... OK")) << tested.output();
  const std::string log = readAll(sessionLogPath());
  EXPECT_NE(log.find("  Test 32 bits registers "), std::string::npos) << log;
  EXPECT_NE(log.find("  Memory test - Flood 0 "), std::string::npos) << log;
  EXPECT_TRUE(tested.saw("-> 13 run finished"));

  // Pause, resume, then abort while paused.
  const auto paused = run(
      [](IRemoteTestRequest& r) { r.AddCPUTest(0, hvxtest::TEST_CPU_32BITSREGISTERS, kLongRun, 1, {1, 0}); },
      [&](frmTest& w) {
        ASSERT_TRUE(tested.saw("-> 13 run started"));
        w.imgPause_Click();
        EXPECT_TRUE(w.lblRemoteWarning()->isVisibleTo(&w));
        EXPECT_TRUE(tested.saw("   run paused"));
        w.imgPause_Click();
        EXPECT_TRUE(tested.saw("   run resumed"));
        w.imgPause_Click();
        EXPECT_TRUE(pumpUntil([&] { return tested.count("   run paused") == 2; }, 60000));
        w.imgAbort_Click();
      });
  EXPECT_TRUE(tested.saw("<- 18 abort request"));
  EXPECT_TRUE(tested.saw("   run aborted"));
  EXPECT_TRUE(tested.saw("completion Test 32 bits registers result " +
                         std::to_string(hvxtest::TESTRES_ABORTED)))
      << tested.output();
  EXPECT_TRUE(pumpUntil([&] { return tested.count("-> 13 run finished") == 2; }, 30000)) << tested.output();
  EXPECT_TRUE(hasLine(paused, "Test ended at"));

  // Keep-alive.
  hooks().timerStatusRequest_Timer();
  EXPECT_TRUE(tested.saw("-> 23 keep-alive answer"));

  // The tested computer dies in the middle of a run: the window ends the run with an error.
  const std::size_t boxes = ui_.messageBoxes().size();
  const auto start = std::chrono::steady_clock::now();
  run([](IRemoteTestRequest& r) { r.AddCPUTest(0, hvxtest::TEST_CPU_32BITSREGISTERS, kLongRun, 1, {1, 0}); },
      [&](frmTest&) {
        ASSERT_TRUE(tested.saw("-> 13 run started"));
        // The tested program prints its answer before the bytes leave it: kill it only once the
        // controller has read "run started" and waits for the end of the run. That wait lies
        // below this call on the stack, so a timer of its own watches for it.
        auto* watch = new QTimer(window_);
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        QObject::connect(watch, &QTimer::timeout, [&, watch, since] {
          const bool waitsForTheEnd = remote().event().awaits(kMsgExecResponse, 1);
          if (!waitsForTheEnd && since->elapsed() < 20000) return;
          EXPECT_TRUE(waitsForTheEnd) << tested.output();
          watch->stop();
          watch->deleteLater();
          tested.kill();
        });
        watch->start(20);
      });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  ASSERT_GT(ui_.messageBoxes().size(), boxes);
  EXPECT_EQ(ui_.messageBoxes()[boxes].text, "The connection to the tested computer was lost before the test run ended.");
  // A second later the client-mode link is stopped.
  EXPECT_TRUE(pumpUntil([&] { return remote().RemoteRunStatus() == 0; }));
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (local mode)");
}

TEST_F(RemotePrograms, ServerModeWaitsForTheTestedComputer) {
  const uint16_t port = freePort();
  remote().SocketRunMode(kServerMode);
  remote().ListenAddress("127.0.0.1");
  remote().ServerPort(port);
  hooks().mnuRemoteStart_Click();
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (remote mode - listening)");

  TestedComputer tested(sysroot_.string());
  ASSERT_TRUE(tested.start({"--connect", QString("127.0.0.1:%1").arg(port)}));
  // The tested computer asks to connect; the server-request timer answers and connects.
  ASSERT_TRUE(pumpUntil([&] { return remote().ConnectionStatus() == kConnected; }, 20000)) << tested.output();
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (remote mode - connected to computer " + peerName_ + ")");
  EXPECT_EQ(window_->treeView()->topLevelItem(0)->text(0).toStdString(), "COMPUTER - " + peerName_);
  EXPECT_NE(computerPage().find(peerName_), std::string::npos);

  const auto lines = run([](IRemoteTestRequest& r) { r.AddCPUTest(0, hvxtest::TEST_CPU_16BITSREGISTERS, 1000, 1, {1, 0}); });
  EXPECT_TRUE(hasLine(lines, "Test 16 bits registers ... OK")) << tested.output();

  // Close Connection: the tested computer leaves; the server listens again.
  hooks().mnuConnectionClose_Click();
  EXPECT_EQ(caption(), "Halvex Pro With Quorvane (remote mode - listening)");
  EXPECT_TRUE(tested.saw("<- 21 close connection"));
  window_->close();
  EXPECT_EQ(remote().RemoteRunStatus(), 0) << "closing the window stops remote mode";
}

// The clean-up tools' link in client mode: the tested computer lists its user's invalid
// shortcuts and deletes one only inside the user's own applications folder; installed programs
// are never removed. Its XDG folders are temporary ones of this test.
TEST_F(RemotePrograms, CleanupToolsLinkListsAndDeletesOnTheTestedComputer) {
  const fs::path home = fs::path(folder_.path()) / "home";
  const fs::path userApps = home / "data" / "applications";
  const fs::path systemApps = fs::path(folder_.path()) / "system" / "applications";
  fs::create_directories(userApps);
  fs::create_directories(systemApps);
  const std::string invalid = "[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/halvex-gone\n";
  std::ofstream(userApps / "gone.desktop") << invalid;
  std::ofstream(systemApps / "shared.desktop") << invalid;
  TestedComputer tested(sysroot_.string(), {{"HOME", QString::fromStdString(home.string())},
                                            {"XDG_DATA_HOME", QString::fromStdString((home / "data").string())},
                                            {"XDG_DATA_DIRS", QString::fromStdString(systemApps.parent_path().string())}});
  ToolsRemoteLink link(*mode_);
  ASSERT_NO_FATAL_FAILURE(connectToolsLink(tested, link));

  std::string xml;
  int32_t deleted = -1;
  ASSERT_TRUE(link.CleanupRequest(5, "", xml, deleted)) << tested.output();
  EXPECT_NE(xml.find("<NAME>" + (userApps / "gone.desktop").string() + "</NAME>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<TARGET>/nonexistent/halvex-gone</TARGET>"), std::string::npos) << xml;

  struct Deletion {
    uint8_t code;
    fs::path path;
    bool deleted;
  };
  const Deletion deletions[] = {
      {6, systemApps / "shared.desktop", false},   // not the user's own folder
      {2, systemApps / "shared.desktop", false},   // programs are never removed from here
      {6, userApps / "gone.desktop", true},
  };
  for (const Deletion& d : deletions) {
    deleted = -1;
    ASSERT_TRUE(link.CleanupRequest(d.code, d.path.string(), xml, deleted)) << tested.output();
    EXPECT_EQ(deleted != 0, d.deleted) << int(d.code) << " " << d.path;
    EXPECT_EQ(fs::exists(d.path), !d.deleted) << d.path;
  }
  EXPECT_TRUE(fs::exists(systemApps / "shared.desktop"));
  EXPECT_TRUE(tested.saw("<- 31 clean-up deletion 6"));
}

// A tested computer with a desktop's fifteen hundred installed packages, each of its lists past
// 32,000 bytes: the clean-up window lists every one of them through the link, item n of every
// list still describing package n.
TEST_F(RemotePrograms, CleanupWindowListsEveryProgramOfTheTestedComputer) {
  testsupport::WriteFile((sysroot_ / "var" / "lib" / "dpkg" / "status").string(), testsupport::packageStatus(1500));
  TestedComputer tested(sysroot_.string());
  ToolsRemoteLink link(*mode_);
  ASSERT_NO_FATAL_FAILURE(connectToolsLink(tested, link));

  frmCleanupTools::Services services;
  services.remote = &link;
  frmCleanupTools window(services);
  window.Image1_Click();
  QListWidget* list = window.lstPrograms();
  ASSERT_EQ(list->count(), 1500) << tested.output();
  EXPECT_EQ(list->item(0)->text().toStdString(), "halvex-fixture-desktop-package-00000 2:1.24.0-3+deb12u1");
  EXPECT_EQ(list->item(1499)->text().toStdString(), "halvex-fixture-desktop-package-01499 2:1.24.0-3+deb12u1");
  list->setCurrentRow(1499);
  EXPECT_EQ(window.lblProgramsMoreInfo()->text().toStdString(),
            "Register key :\nhalvex-fixture-desktop-package-01499:amd64\n\nUninstall string:\n"
            "apt-get remove halvex-fixture-desktop-package-01499:amd64");
}

// A copy test the controller aims at an existing file of the tested computer passes and leaves
// that file byte for byte, and its folder, as they were: the copy is the test's own, beside it.
TEST_F(RemotePrograms, CopyTestOnTheTestedComputerNeverReplacesTheDestination) {
  const fs::path files = fs::path(folder_.path()) / "files";
  fs::create_directories(files);
  std::ofstream(files / "source.bin", std::ios::binary) << std::string(200000, 'x');
  std::ofstream(files / "hosts", std::ios::binary) << "127.0.0.1 localhost\n";
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(files)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  const uint16_t port = freePort();
  TestedComputer tested(sysroot_.string());
  ASSERT_TRUE(tested.start({"--listen", QString::number(port)}));
  ASSERT_TRUE(tested.saw("listening on 127.0.0.1")) << tested.output();
  remote().SocketRunMode(kClientMode);
  remote().ServerAddress("127.0.0.1");
  remote().ServerPort(port);
  hooks().mnuRemoteStart_Click();
  ASSERT_EQ(remote().ConnectionStatus(), kConnected) << tested.output();

  const std::string source = (files / "source.bin").string();
  const std::string destination = (files / "hosts").string();
  const auto lines = run([&](IRemoteTestRequest& r) {
    r.AddNETCARDSTest(hvxtest::TEST_NETCARD_WRITE, 0, 0, "", "", source, destination);
    r.AddNETCARDSTest(hvxtest::TEST_NETCARD_READ, 0, 0, source, destination, "", "");
  });
  EXPECT_TRUE(hasLine(lines, "Test Write ... OK")) << tested.output();
  EXPECT_TRUE(hasLine(lines, "Test Read ... OK")) << tested.output();
  EXPECT_EQ(readAll((files / "hosts").string()), "127.0.0.1 localhost\n");
  EXPECT_EQ(fs::file_size(files / "source.bin"), 200000u);
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace hvx::desk::remote
