// A remote batch whose log, written on the tested computer, misses lines of the run: the
// controller's test window shows each distinct reason as a line when the tested computer meets
// it, and its end-of-run message names the tested computer's batch log with its path there and
// every reason, once each and in order, in the words it uses for its own logs. A log that took
// every line tells nothing. The controller (remote mode and the test window, offscreen) runs in
// this process; the tested computer is HalvexRemoteClient, started under a file-size limit of
// its own where a case asks for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desk/remote/remote_mode.h"
#include "desk/testrun/frm_test.h"
#include "platform/fakes/recording_ui.h"
#include "remote_codec/test_request.h"
#include "testlib/model/enums.h"
#include "tests/desk_remote/fault_peer.h"
#include "tests/desk_remote/quiet_window.h"
#include "tests/desk_remote/remote_test_window.h"
#include "tests/desk_remote/tested_computer.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk::remote {
namespace {

using testing::QuietWindow;
using testing::TestedComputer;

// Passes of a processor test that lasts some seconds, long enough to be paused.
constexpr int32_t kLongRun = 2000000;

// What the controller showed of one run: its window's lines and its message boxes.
struct Shown {
  std::vector<std::string> lines;
  std::vector<std::string> boxes;
};

class TestedLogNotice : public ::testing::Test {
 protected:
  void TearDown() override { mode_.gobjRemote().StopRemote(); }

  // Starts the tested computer, under a file-size limit of `limit` bytes when one is given, and
  // connects the controller to it.
  bool connect(std::optional<std::size_t> limit) {
    tested_.emplace("", std::map<QString, QString>{{"HVX_DATA_DIR", QString::fromStdString(testedData_.path())}});
    if (limit) tested_->limitFileSize(*limit);
    const uint16_t port = testing::freePort();
    if (!tested_->start({"--listen", QString::number(port)}) || !tested_->saw("listening on 127.0.0.1")) return false;
    CRemote& remote = mode_.gobjRemote();
    remote.setWindow(&window_);
    remote.SocketRunMode(kClientMode);
    remote.ServerAddress("127.0.0.1");
    remote.ServerPort(port);
    return remote.StartRemote() && remote.ConnectionStatus() == kConnected;
  }

  // A batch of the tests `add` queues, re-writing the log "log.txt" on the tested computer, run
  // in the controller's test window; `during` acts on the window once its run has begun.
  Shown runBatch(const std::function<void(remote_codec::CTestRequestMsg&)>& add,
                 const std::function<void(frmTest&)>& during = nullptr) {
    remote_codec::CTestRequestMsg tests;
    add(tests);
    tests.Build();
    remote_codec::CBatchTestRequestMsg batch;
    batch.Passes(1);
    batch.SaveToFile(-1);
    batch.FileName("log.txt");
    batch.Rewrite(-1);
    batch.TestRequestMsg(tests);
    batch.Build();
    EXPECT_TRUE(mode_.SendBatchRequest(batch));
    const std::size_t boxes = ui_.messageBoxes().size();
    TestRunOptions options;
    options.window.remote = &mode_;
    options.window.sessionLogPath = controller_.path() + "/SessionLog.log.txt";
    Shown shown;
    shown.lines = testing::runRemoteTestWindow(nullptr, options, during);
    for (std::size_t i = boxes; i < ui_.messageBoxes().size(); ++i) shown.boxes.push_back(ui_.messageBoxes()[i].text);
    return shown;
  }

  // `count` reads from a file that is not there: each fails at once, and writes a comment and
  // a result line, some 170 bytes, to the batch log.
  void failingReads(remote_codec::CTestRequestMsg& tests, int count) const {
    const std::string missing = testedData_.path() + "/missing.bin";
    for (int i = 0; i < count; ++i) tests.AddNETCARDSTest(hvxtest::TEST_NETCARD_READ, 1, 0, missing, missing, "", "");
  }

  std::string log() const { return testedData_.path() + "/RemoteLogs/log.txt"; }
  std::size_t resultRows() const {
    const std::string text = testsupport::ReadFile(log());
    std::size_t rows = 0;
    for (auto at = text.find("\r\n  Test Read "); at != std::string::npos; at = text.find("\r\n  Test Read ", at + 1))
      ++rows;
    return rows;
  }
  static bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
  static std::string endMessage(const std::string& sentence) {
    return sentence + " The tests were not affected; their results are in the test window.";
  }

  testsupport::TempFolder testedData_{"hvx-tested-log-notice"};
  testsupport::TempFolder controller_{"hvx-controller-log-notice"};
  std::optional<TestedComputer> tested_;
  platform::fakes::RecordingUi ui_;
  platform::fakes::ScopedUi scopedUi_{ui_};
  QuietWindow window_;
  RemoteMode mode_;
};

// Twelve quick tests against a log with room for six of them: the log stops at the
// limit, the tested computer's console says why as before, and the controller is told once,
// with the limit's reason, though every later line failed too. Without a limit nothing is told.
TEST_F(TestedLogNotice, AFileSizeLimitIsToldOnceAndAHealthyLogTellsNothing) {
  constexpr std::size_t kLimit = 1024;
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "under a file-size limit" : "healthy");
    ASSERT_TRUE(connect(limited ? std::optional(kLimit) : std::nullopt)) << tested_->output();
    const Shown shown = runBatch([&](remote_codec::CTestRequestMsg& tests) { failingReads(tests, 12); });
    ASSERT_TRUE(tested_->saw("-> 13 run finished")) << tested_->output();
    const std::string told = "Not every line could be written to the tested computer's batch log " + log() +
                             " (cannot write " + log() + ": File too large).";
    if (!limited) {
      EXPECT_TRUE(shown.boxes.empty()) << ::testing::PrintToString(shown.boxes);
      for (const std::string& l : shown.lines) EXPECT_EQ(l.find("batch log"), std::string::npos) << l;
      EXPECT_EQ(resultRows(), 12u) << "every test's result row";
    } else {
      EXPECT_EQ(shown.boxes, std::vector<std::string>{endMessage(told)}) << tested_->output();
      EXPECT_TRUE(hasLine(shown.lines, told)) << ::testing::PrintToString(shown.lines);
      EXPECT_EQ(tested_->count("-> 11 batch log missed lines"), 1u) << tested_->output();
      EXPECT_TRUE(tested_->saw("   batch log not written: cannot write " + log() + ": File too large"));
      EXPECT_EQ(std::filesystem::file_size(log()), kLimit);
    }
    mode_.gobjRemote().StopRemote();
  }
}

// The log hits the limit; the run is paused in a long processor test, another program writes
// into the log, and the run goes on. Both reasons are told, in that order, each once.
TEST_F(TestedLogNotice, TwoReasonsAreToldInTheOrderTheyHappened) {
  ASSERT_TRUE(connect(1024)) << tested_->output();
  const std::string tooLarge = "cannot write " + log() + ": File too large";
  const std::string wroteInto = "cannot write " + log() +
                                ": another program wrote into it during the run, so the run's later lines were not "
                                "added to it";
  const Shown shown = runBatch(
      [&](remote_codec::CTestRequestMsg& tests) {
        failingReads(tests, 8);
        tests.AddCPUTest(8, hvxtest::TEST_CPU_32BITSREGISTERS, kLongRun, 1, {1, 0});
        failingReads(tests, 1);
      },
      [&](frmTest& w) {
        ASSERT_TRUE(tested_->saw("   batch log not written: " + tooLarge)) << tested_->output();
        w.imgPause_Click();
        ASSERT_TRUE(tested_->saw("   run paused")) << tested_->output();
        // The processor test is held, so its result line comes after the other program's.
        ASSERT_FALSE(tested_->saw("completion Test 32 bits registers", 0)) << "the test outran the pause";
        std::ofstream(log(), std::ios::app) << "\r\nDear Ana,\r\nthe figures are attached.\r\n";
        w.imgPause_Click();
        EXPECT_TRUE(tested_->saw("   run resumed")) << tested_->output();
      });
  ASSERT_TRUE(tested_->saw("-> 13 run finished")) << tested_->output();
  EXPECT_EQ(shown.boxes, std::vector<std::string>{endMessage(
                             "Not every line could be written to the tested computer's batch log " + log() + " (" +
                             tooLarge + "; then " + wroteInto + ").")})
      << tested_->output();
  const std::string base = "Not every line could be written to the tested computer's batch log " + log() + " (";
  EXPECT_TRUE(hasLine(shown.lines, base + tooLarge + ").")) << ::testing::PrintToString(shown.lines);
  EXPECT_TRUE(hasLine(shown.lines, base + wroteInto + ").")) << ::testing::PrintToString(shown.lines);
  EXPECT_EQ(tested_->count("-> 11 batch log missed lines"), 2u) << tested_->output();
}

}  // namespace
}  // namespace hvx::desk::remote
