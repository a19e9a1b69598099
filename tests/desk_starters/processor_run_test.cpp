// One whole run as the user makes it, offscreen, with the real engine and processor tester:
// the main window shows the processor test page, two tests are ticked on one core, Run is
// clicked on the page, the test window runs them, the session log gets their two result
// lines ("OK", the window's result text for a passed test) and the page's test log shows the
// window's log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desk/main/frm_main.h"
#include "desk/main/hardware_configuration.h"
#include "desk/main/settings_store.h"
#include "desk/main/tool_launchers.h"
#include "desk/testrun/frm_test.h"
#include "desk/testrun/launch/main_window_test_runs.h"
#include "platform/fakes/recording_ui.h"

namespace hvx::desk {
namespace {

// This machine as the pages see it, with two cores whatever it has: the run uses core 1 only.
class TwoCores : public IHardwareConfig {
 public:
  void GetDrives(int32_t, int32_t& lResult) override { lResult = 0; }
  bool GetNetCardsCount(int32_t& lCount) override {
    lCount = 0;
    return true;
  }
  void GetNetCards(std::vector<std::string>&, std::vector<int32_t>&) override {}
  void GetCoresCount(int32_t& lCount) override { lCount = 2; }
};

class NoDescription : public IHardwareDescription {
 public:
  int32_t HXHW_GetXMLDescription(xmlDocPtr*, int32_t, int32_t) override { return 0; }
};

class NothingInstalled : public IProgramStarter {
 public:
  std::optional<std::string> findProgram(const std::string&) override { return std::nullopt; }
  bool startDetached(const std::string&, const std::vector<std::string>&) override { return false; }
};

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(ProcessorPageRun, TwoTestsOnOneCoreRunInTheWindowAndReachTheSessionLogAndThePage) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  const std::filesystem::path sessionLog = std::filesystem::path(std::getenv("HVX_DATA_DIR")) / "SessionLog.log.txt";
  std::filesystem::create_directories(sessionLog.parent_path());
  std::filesystem::remove(sessionLog);

  MemorySettingsStore settings;
  CHardwareConfiguration hardware(std::make_unique<TwoCores>(), nullptr, [] { return std::optional<std::string>("pc"); });
  PagesHardwareFacade pagesHardware(hardware);
  NoDescription description;
  NothingInstalled starter;
  frmMain::Services services;
  services.settings = &settings;
  services.hardware = &hardware;
  services.pagesHardware = &pagesHardware;
  services.description = &description;
  services.starter = &starter;
  services.programFolder = std::getenv("HVX_BIN_DIR");
  frmMain window(services);
  window.Form_Load();

  PageHost& host = window.pageHost();
  host.PushPage(201);
  ASSERT_TRUE(pumpUntil([&] { return host.mbPageReady() && host.mlngPageID() == 201; }));
  auto element = [&](const char* id) { return host.document()->getElementById(id); };
  ASSERT_TRUE(element("chkCore2"));
  for (const char* id : {"chk16BitsRegisters", "chk32BitsRegisters", "chkCore1"}) element(id).setChecked(true);

  // The user closes the window once its run has ended.
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    frmTest* test = gfrmTest();
    if (test == nullptr || !test->isVisible() || test->runState() != frmTest::RunState::kEnded) return;
    EXPECT_TRUE(window.mblnTestRunning);
    EXPECT_EQ(test->overallProgress(), 100);
    test->imgAbort()->click();
  });
  user.start();

  auto* view = dynamic_cast<NullPageView*>(window.pageView());
  ASSERT_NE(view, nullptr);
  view->click("imgRunTest");   // returns once the window has been closed
  user.stop();

  EXPECT_FALSE(window.mblnTestRunning);
  EXPECT_TRUE(ui.messageBoxes().empty()) << ui.messageBoxes().front().text;

  // The session log: one result line per test, in run order.
  std::vector<std::string> results;
  for (const std::string& line : linesOf(sessionLog))
    if (!line.empty()) results.push_back(line);
  ASSERT_EQ(results.size(), 2u) << "session log:\n" << [&] {
    std::string all;
    for (const auto& l : linesOf(sessionLog)) all += l + "\n";
    return all;
  }();
  // Two blanks, the name in 45 columns, the result in 10, then start and end times.
  auto resultLine = [](const std::string& name) { return "  " + name + std::string(45 - name.size(), ' ') + "OK        "; };
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string expected = resultLine(i == 0 ? "Test 16 bits registers" : "Test 32 bits registers");
    EXPECT_EQ(results[i].substr(0, expected.size()), expected);
    EXPECT_EQ(results[i].size(), 76u) << results[i];
  }

  // The page's test log holds the window's log table with both results.
  const std::string log = element("divTestLog").innerHTML();
  ASSERT_FALSE(window.testRuns().mvarstrLog2HTML().empty());
  EXPECT_NE(log.find("Test Log"), std::string::npos) << log;
  const auto first = log.find("Test 16 bits registers ... OK");
  const auto second = log.find("Test 32 bits registers ... OK");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);

  // The ticks are remembered for the next visit. The core boxes share one name, so the last
  // core box's tick (core 2, off) is the one kept.
  EXPECT_EQ(settings.GetSetting("LastRunTests", "chk16BitsRegisters", ""), "True");
  EXPECT_EQ(settings.GetSetting("LastRunTests", "chkFPOperations", ""), "False");
  EXPECT_EQ(settings.GetSetting("LastRunTests", "chkCore", ""), "False");
  host.PushPage(202);
  ASSERT_TRUE(pumpUntil([&] { return host.mbPageReady() && host.mlngPageID() == 202; }));
  host.PushPage(201);
  ASSERT_TRUE(pumpUntil([&] { return host.mbPageReady() && host.mlngPageID() == 201; }));
  EXPECT_TRUE(element("chk16BitsRegisters").checked());
  EXPECT_TRUE(element("chk32BitsRegisters").checked());
  EXPECT_FALSE(element("chkFPOperations").checked());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace hvx::desk
