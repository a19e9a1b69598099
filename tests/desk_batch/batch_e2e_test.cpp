// One whole batch as the user runs it, offscreen, through the real engine and testers: the
// batch window with two processor tests and one memory test ticked, two passes, the batch log
// on; the test window runs the queue; the batch log and the session log receive the same six
// result lines. The memory description comes from a small fake description library (a couple
// of megabytes free), the memory itself from the real HalvexMem.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sched.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "desk/testrun/batch/frm_batch_file.h"
#include "desk/testrun/batch_log.h"
#include "desk/testrun/frm_test.h"
#include "platform/fakes/recording_ui.h"
#include "runtime/native_binding.h"
#include "testlib/log/log_file.h"
#include "tests/desk_starters/starter_support.h"
#include "tests/desk_testrun/test_support.h"
#include "tests/testlib/memory/fakes/fake_backends.h"

namespace hvx::desk {
namespace {

std::vector<std::string> resultLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// This machine's cores, two at most: the run visits each of them.
int32_t coresToUse() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::min(2, CPU_COUNT(&set));
}

class TinyMachine : public testing::FakeMachine {
 public:
  TinyMachine() {
    cores = coresToUse();
    drives.clear();
  }
};

TEST(BatchRun, TwoPassesOfProcessorAndMemoryTestsReachBothLogs) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  // 2,048,000 bytes free: the memory test works on a couple of megabytes.
  NativeLibrary::overridePath("HalvexDisc", FAKE_HALVEX_DISC_PATH);
  void* disc = dlopen(FAKE_HALVEX_DISC_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(disc, nullptr);
  auto* describe = reinterpret_cast<hvxtest::memfakes::SetDescriptionFn*>(dlsym(disc, hvxtest::memfakes::kSetDescription));
  ASSERT_NE(describe, nullptr);
  describe("<MEMORY><TOTALPHYSICAL>25274568704</TOTALPHYSICAL><FREEPHYSICAL>2048000</FREEPHYSICAL>"
           "<TOTALPAGEFILE>0</TOTALPAGEFILE><FREEPAGEFILE>0</FREEPAGEFILE></MEMORY>",
           0, "");

  const std::filesystem::path folder = testing::scratchFolder("batch_e2e");
  TinyMachine machine;
  frmBatchFile::Services services;
  services.hardware = &machine;
  services.logFolder = folder.string();
  services.runOptions.window.sessionLogPath = (folder / "SessionLog.log.txt").string();
  frmBatchFile window(services);
  window.show();   // loads the tree
  for (const char* key : {"T1_1", "T1_2", "T2_1"}) window.node(key)->setCheckState(0, Qt::Checked);
  window.txtNoOfPasses()->setText("2");
  // The log the program wrote in the last run; re-write empties it.
  const std::string last = (folder / "log.txt").string();
  ASSERT_TRUE(hvxtest::appendBatchLogLine(last, "      a comment of the last run"));
  ASSERT_TRUE(hvxtest::appendBatchLogLine(last, "  Memory" + std::string(39, ' ') + "OK        14:05:09   14:05:10\r\n"));

  // The user closes the test window once its run has ended.
  int windows = 0;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    frmTest* test = gfrmTest();
    if (test == nullptr || !test->isVisible() || test->runState() != frmTest::RunState::kEnded) return;
    ++windows;
    EXPECT_TRUE(batchLogState().saveLog);
    EXPECT_EQ(test->overallProgress(), 100);
    test->imgAbort()->click();
  });
  user.start();
  window.imgRun_Click();   // returns once the test window has been closed
  user.stop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  NativeLibrary::clearOverrides();

  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(ui.messageBoxes().empty()) << ui.messageBoxes().front().text;
  const std::vector<std::string> session = resultLines(folder / "SessionLog.log.txt");
  const std::vector<std::string> batch = resultLines(folder / "log.txt");
  ASSERT_EQ(session.size(), 6u) << [&] {
    std::string all;
    for (const auto& line : session) all += line + "\n";
    return all;
  }();
  EXPECT_EQ(batch, session);   // the same lines, and none of the earlier run's
  const std::vector<std::string> names = {"Test 16 bits registers", "Test 32 bits registers",
                                          "Memory test - Main data patterns"};
  for (size_t i = 0; i < session.size(); ++i) {
    const std::string& name = names[i % 3];
    EXPECT_EQ(session[i].substr(0, 2 + 45 + 10), "  " + name + std::string(45 - name.size(), ' ') + "OK        ")
        << session[i];
  }
  // Logging ends with the run: a later run elsewhere writes nothing into this batch log.
  EXPECT_FALSE(batchLogState().saveLog);
  EXPECT_TRUE(SaveBatchLog("a later line"));
  EXPECT_EQ(resultLines(folder / "log.txt").size(), 6u);
}

}  // namespace
}  // namespace hvx::desk
