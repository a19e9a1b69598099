// What the tested computer has decides what a remote run offers and tests: its own Network
// page's adapters (a device of their own) are the ones the controller's Network page, picker
// and batches list and test, by the numbers the tested computer gave; its sound cards, not the
// controller's audio, decide whether sound tests may run. HalvexDesk runs in this process,
// HalvexRemoteClient as a second process reading a system tree of its own: two cards
// hvxcard0 and hvxcard1 (a device each, no address, so a ping of them never leaves the
// program), the virtual ifb0 and loopback, and sound cards or none.
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "desk/main/desk_app.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/settings_store.h"
#include "desk/pages/page_document.h"
#include "desk/remote/main_window_remote.h"
#include "desk/remote/remote_mode.h"
#include "desk/remote/remote_mode_batch_link.h"
#include "desk/testrun/batch/batch_run.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/menus/tests_menu.h"
#include "desk/testrun/run_test_window.h"
#include "platform/fakes/fake_media_player.h"
#include "platform/fakes/recording_ui.h"
#include "remote_codec/messages.h"
#include "runtime/native_binding.h"
#include "testlib/model/enums.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

using hvx::remote_codec::ITestBuilder;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

namespace fs = std::filesystem;
using testing::FaultPeer;
using testing::le;
using testing::pumpUntil;
using testing::str;
using testing::operator+;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

// One interface of the tested computer's tree: its kind, number and state, and a device of
// its own or none.
void addInterface(const fs::path& net, const std::string& name, int type, int index, bool device) {
  const fs::path dir = net / name;
  writeFile(dir / "type", std::to_string(type) + "\n");
  writeFile(dir / "ifindex", std::to_string(index) + "\n");
  writeFile(dir / "flags", "0x1002\n");   // down
  writeFile(dir / "operstate", "down\n");
  writeFile(dir / "address", "02:00:00:00:00:0" + std::to_string(index) + "\n");
  if (device) fs::create_directories(dir / "device");
}

using testing::TestedComputer;

// A fixture machine for the tested computer, with the interfaces above and, unless told
// otherwise, the fixture's two sound cards.
fs::path testedMachine(const std::string& folder, bool soundCards) {
  const fs::path root = fs::path(folder) / "root";
  fs::create_directories(folder);
  fs::copy(fs::path(env("HVX_TEST_FIXTURES")) / "hwdesc" / "intel-desktop" / "root", root,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const fs::path net = root / "sys" / "class" / "net";
  fs::remove_all(net);
  addInterface(net, "lo", 772, 1, false);
  addInterface(net, "ifb0", 1, 2, false);
  addInterface(net, "hvxcard0", 1, 3, true);
  addInterface(net, "ifb1", 1, 4, false);
  addInterface(net, "hvxcard1", 1, 5, true);
  if (!soundCards) fs::remove_all(root / "sys" / "class" / "sound");
  return root;
}

class TestedFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::bindBuiltLibraries();
    settings_.SaveSetting("Settings", "StartupWizard", "0");
    DeskApplication::Options options;
    options.programFolder = programFolder();
    options.settings = &settings_;
    options.webView = false;
    desk_ = std::make_unique<DeskApplication>(options);
    Main(*desk_);
    window_ = desk_->mainWindow();
    ASSERT_NE(window_, nullptr);
    mode_ = remoteMode();
    ASSERT_NE(mode_, nullptr);
    // Every test window of a remote run is closed once its run has ended, and its lines kept.
    closer_.setInterval(50);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      frmTest* w = gfrmTest();
      if (!w || w->runState() != frmTest::RunState::kEnded) return;
      lines_ = w->lines();
      ++windowsRun_;
      w->imgAbort_Click();   // the button reads Close once the run is over
    });
    closer_.start();
  }
  void TearDown() override {
    closer_.stop();
    if (window_) window_->close();
    desk_.reset();
  }
  static std::string programFolder() { return env("HVX_TEST_FIXTURES") + "/../../data"; }

  // Connects in client mode to a tested computer listening on loopback.
  bool connectTo(TestedComputer& tested) {
    const uint16_t port = testing::freePort();
    if (!tested.listen(port)) return false;
    CRemote& remote = mode_->gobjRemote();
    remote.SocketRunMode(kClientMode);
    remote.ServerAddress("127.0.0.1");
    remote.ServerPort(port);
    window_->remoteHooks()->mnuRemoteStart_Click();
    return remote.ConnectionStatus() == kConnected;
  }

  // Shows a page and waits for its fill-in.
  bool showPage(int32_t pageId) {
    PageHost& host = window_->pageHost();
    host.PushPage(pageId);
    return pumpUntil([&] { return host.mbPageReady() && host.mlngPageID() == pageId; }, 20000);
  }

  bool hasLine(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  testsupport::TempFolder folder_{"hvx-tested-facts"};
  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  MemorySettingsStore settings_;
  std::unique_ptr<DeskApplication> desk_;
  frmMain* window_ = nullptr;
  RemoteMode* mode_ = nullptr;
  QTimer closer_;
  std::vector<std::string> lines_;
  int windowsRun_ = 0;
};

// The Network page, its adapter picker and a batch of ping tests list and test hvxcard0 and
// hvxcard1 alone: never ifb0, ifb1 or loopback, and each ping reaches the card it names.
TEST_F(TestedFacts, NetworkPageAndBatchTestExactlyTheTestedComputersListedAdapters) {
  TestedComputer tested(testedMachine(folder_.path(), true));
  ASSERT_TRUE(connectTo(tested)) << tested.output();

  ASSERT_TRUE(showPage(208));
  std::vector<std::string> listed;
  for (const SelectOption& option : window_->pageHost().mcmbNetcard().options()) listed.push_back(option.text);
  // Only then is anything run: a list with the live machine's own adapters in it would send
  // a ping beyond loopback.
  ASSERT_EQ(listed, (std::vector<std::string>{"hvxcard0", "hvxcard1"}));
  // The Tests menu's adapter picker offers what the page lists.
  PagesHardwareFacade hardware(*gobjHardwareConfiguration());
  std::vector<std::string> offered;
  TestsMenuCommands::Services services;
  services.host = &window_->pageHost();
  services.runs = &window_->testRuns();
  services.hardware = &hardware;
  services.owner = window_;
  services.pickNetcard = [&](const std::vector<std::string>& names) {
    offered = names;
    return -1;   // cancelled: nothing runs
  };
  TestsMenuCommands menu(services);
  EXPECT_FALSE(menu.Click("mnuNetworkAdapterTests", 3));
  EXPECT_EQ(offered, listed);

  // A batch of ping tests, as the batch window queues it for the tested computer.
  BatchQueueInput input;
  input.tickedKeys = {"T12", "T12_1"};
  input.netCardsNo = hardware.GetNetCardsCount();
  input.hardware = &hardware;
  RemoteModeBatchLink link(*mode_);
  std::unique_ptr<ITestBuilder> request = link.newTestRequest();
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(QueueBatchTests(input, *request), 2);
  ASSERT_TRUE(link.sendBatch({1, false, "", false}, *request)) << tested.output();
  TestRunOptions options;
  options.window.remote = mode_;
  options.window.programFolder = programFolder();
  RunTestWindow(window_, std::shared_ptr<ITestEngine>(), options);
  ASSERT_EQ(windowsRun_, 1);
  // Neither card has an address: each ping fails there, named by the card it was sent to.
  EXPECT_TRUE(hasLine("Test Ping on hvxcard0 error : Cannot get the IP address")) << tested.output();
  EXPECT_TRUE(hasLine("Test Ping on hvxcard1 error : Cannot get the IP address")) << tested.output();
  for (const char* other : {"ifb", " on lo", "eth0"}) EXPECT_FALSE(hasLine(other)) << other << "\n" << tested.output();
}

// Sound tests: a controller without audio lets them run on a tested computer with sound cards;
// a controller with audio refuses them, with the reason, for a tested computer without.
TEST_F(TestedFacts, SoundTestsFollowTheTestedComputersSoundCards) {
  platform::fakes::FakeMediaPlayer player;
  platform::fakes::ScopedMediaPlayer scope(player);
  TestsMenuCommands& menu = window_->testsMenuCommands();
  const std::string refused =
      "[frmMain-mnuTestsSound_Click] Error no: 0(No sound output device was found, so nothing could be sounded)";

  {
    player.setAudioOutputs(0);
    TestedComputer tested(testedMachine(folder_.path() + "/with", true));
    ASSERT_TRUE(connectTo(tested)) << tested.output();
    const std::size_t boxes = ui_.messageBoxes().size();
    // "Select": the page is shown with its boxes, none turned off.
    EXPECT_FALSE(menu.Click("mnuTestsSound", 1));
    EXPECT_TRUE(tested.saw("<- 6 description of component 10"));
    const std::vector<Element>& sound = window_->pageHost().TestBoxes(TestPageKind::kSound);
    ASSERT_FALSE(sound.empty());
    for (const Element& box : sound)
      if (box) EXPECT_FALSE(box.disabled()) << box.id();
    EXPECT_EQ(ui_.messageBoxes().size(), boxes) << "nothing refused";
    window_->remoteHooks()->mnuRemoteStop_Click();
  }
  {
    player.setAudioOutputs(1);
    TestedComputer tested(testedMachine(folder_.path() + "/without", false));
    ASSERT_TRUE(connectTo(tested)) << tested.output();
    EXPECT_FALSE(menu.Click("mnuTestsSound", 3));
    ASSERT_FALSE(ui_.messageBoxes().empty());
    EXPECT_EQ(ui_.messageBoxes().back().text, refused);
    EXPECT_TRUE(tested.saw("<- 6 description of component 10"));
    EXPECT_EQ(tested.output().find("<- 10 test request"), std::string::npos) << "nothing was sent to run";
    EXPECT_EQ(windowsRun_, 0);
    window_->remoteHooks()->mnuRemoteStop_Click();
  }
}

// The tested program on the wire: the adapters it answers, and the adapter a network test
// reaches by the number the controller sends.
TEST(TestedAdapters, AnswerListsTheNetworkPageAdaptersAndTestsReachThemByTheirNumbers) {
  testsupport::TempFolder folder("hvx-tested-adapters");
  TestedComputer tested(testedMachine(folder.path(), true));
  const uint16_t port = testing::freePort();
  ASSERT_TRUE(tested.listen(port)) << tested.output();
  FaultPeer controller;
  ASSERT_TRUE(controller.connectTo(port));
  controller.send(kMsgConnectRequest, str("controller"));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(kMsgConnectResponse).empty(); }, 20000));

  controller.send(kMsgNetcardRequest, {0});
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(kMsgNetcardResponse).empty(); }, 20000));
  // Checked before any ping is asked for: another list could name the live machine's adapters.
  ASSERT_EQ(controller.bodiesOf(kMsgNetcardResponse).front(), le({2}) + str("hvxcard0") + str("hvxcard1") + le({1, 1}));

  // Ping tests of the controller's adapters 1 and 0, and of a number it was never given.
  auto ping = [](int32_t adapter) {
    const std::vector<uint8_t> fields =
        le({hvxtest::TEST_NETCARD_PING, 1, adapter}) + str("") + str("") + str("") + str("");
    return le({12, static_cast<int32_t>(fields.size())}) + fields;
  };
  controller.send(kMsgTestRequest, le({3}) + ping(1) + ping(0) + ping(2));
  ASSERT_TRUE(pumpUntil([&] { return !controller.bodiesOf(kMsgTestResponse).empty(); }, 20000));
  controller.send(kMsgExecRequest, {0});
  ASSERT_TRUE(tested.saw("-> 13 run finished")) << tested.output();
  const std::string& out = tested.output();
  const auto first = out.find("completion Test Ping on hvxcard1 result 2");
  const auto second = out.find("completion Test Ping on hvxcard0 result 2");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_LT(first, second);
  // The number never given names no adapter at all.
  EXPECT_NE(out.find("completion Test Ping on adapter 0 result 2"), std::string::npos) << out;
  for (const char* other : {"on ifb", "on lo", "on eth"}) EXPECT_EQ(out.find(other), std::string::npos) << other;
}

}  // namespace
}  // namespace hvx::desk::remote
