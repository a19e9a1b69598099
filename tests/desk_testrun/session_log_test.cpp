// The session-log writer of a test window: lines appended one write at a time, the Start
// column that follows the last line, the batch log that receives the same texts while a batch
// runs, and failures that are kept for one notice instead of ending anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/session_log_writer.h"
#include "test_support.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;

namespace {

class SessionLogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    log_ = folder_ / "SessionLog.log.txt";
    batch_ = folder_ / "batch.txt";
    std::ofstream(log_, std::ios::binary) << "HEADER\r\n";
  }
  void TearDown() override { batchLogState() = BatchLogState{}; }

  void openBatchWindow(bool saveLog, bool rewrite) {
    batchLogState() = BatchLogState{true, saveLog, rewrite, saveLog ? batch_.string() : std::string()};
  }

  SteppedClock clock_{runStart()};
  ScopedClock scoped_{clock_};
  std::filesystem::path folder_, log_, batch_;
};

TEST_F(SessionLogWriterTest, EachLineStartsWhereTheLastOneEnded) {
  SessionLogWriter writer(log_.string());
  writer.startRun(clock_.now());
  clock_.advance(3);
  writer.LogTest("Processor arithmetic", "OK");
  clock_.advance(2);
  writer.LogComment("Core 2 was skipped");
  clock_.advance(4);
  writer.LogTest("Processor cache", "Failed");
  writer.LogTest("Processor branch", "Aborted");   // the same second

  const std::string pad = std::string(45 - 20, ' ');
  EXPECT_EQ(readFile(log_),
            "HEADER\r\n"
            "  Processor arithmetic" + pad + "OK        14:05:09   14:05:12\r\n\r\n"
            "      Core 2 was skipped\r\n"
            "  Processor cache" + std::string(45 - 15, ' ') + "Failed    14:05:14   14:05:18\r\n\r\n"
            "  Processor branch" + std::string(45 - 16, ' ') + "Aborted   14:05:18   14:05:18\r\n\r\n");
  EXPECT_FALSE(writer.hadFailure());
}

TEST_F(SessionLogWriterTest, EmptyNameOrMessageWritesNothingButMovesTheStart) {
  openBatchWindow(true, false);
  SessionLogWriter writer(log_.string());
  writer.startRun(clock_.now());
  clock_.advance(5);
  writer.LogTest("", "OK");
  clock_.advance(5);
  writer.LogComment("");
  EXPECT_EQ(writer.lastLogTime(), (DateTime{2024, 3, 7, 14, 5, 19}));
  clock_.advance(1);
  writer.LogTest("Memory", "OK");

  EXPECT_EQ(readFile(log_), "HEADER\r\n  Memory" + std::string(39, ' ') + "OK        14:05:19   14:05:20\r\n\r\n");
  // The batch log received the two empty texts, then the line.
  EXPECT_EQ(readFile(batch_), "\r\n\r\n  Memory" + std::string(39, ' ') + "OK        14:05:19   14:05:20\r\n\r\n");
}

TEST_F(SessionLogWriterTest, BatchLogGetsTheSameTextsOnlyWhileABatchLogs) {
  SessionLogWriter writer(log_.string());
  writer.startRun(clock_.now());

  writer.LogComment("no batch window");            // batch window closed
  openBatchWindow(false, false);
  writer.LogComment("batch window, logging off");  // open, log option off
  openBatchWindow(true, false);
  writer.LogComment(std::string(80, 'x'));
  writer.LogTest("Serial loopback", "OK");

  const std::string session = readFile(log_);
  const std::string batch = readFile(batch_);
  EXPECT_EQ(batch, "      " + std::string(71, 'x') + "\r\n" + std::string(9, 'x') + "\r\n" + "  Serial loopback" +
                       std::string(30, ' ') + "OK        14:05:09   14:05:09\r\n\r\n");
  // What the batch log holds is the tail of the session log.
  ASSERT_GE(session.size(), batch.size());
  EXPECT_EQ(session.substr(session.size() - batch.size()), batch);
}

TEST_F(SessionLogWriterTest, ReWriteModeEmptiesTheBatchLogAtEachRunStart) {
  std::ofstream(batch_, std::ios::binary) << "earlier run\r\n";
  openBatchWindow(true, false);
  EXPECT_TRUE(EmptyBatchLogForRun());
  EXPECT_EQ(readFile(batch_), "earlier run\r\n");   // appending mode keeps it

  openBatchWindow(true, true);
  EXPECT_TRUE(EmptyBatchLogForRun());
  EXPECT_TRUE(std::filesystem::exists(batch_));
  EXPECT_EQ(readFile(batch_), "");

  batchLogState().open = false;   // the batch window has unloaded
  std::ofstream(batch_, std::ios::binary) << "kept\r\n";
  EXPECT_TRUE(EmptyBatchLogForRun());
  EXPECT_EQ(readFile(batch_), "kept\r\n");
}

TEST_F(SessionLogWriterTest, FailedWritesAreKeptForOneNotice) {
  SessionLogWriter writer((folder_ / "missing" / "SessionLog.log.txt").string());
  writer.startRun(clock_.now());
  clock_.advance(2);
  writer.LogTest("Video memory", "OK");
  writer.LogComment("still going");
  // The writer went on: its last-log time followed the lines.
  EXPECT_EQ(writer.lastLogTime(), (DateTime{2024, 3, 7, 14, 5, 11}));
  ASSERT_TRUE(writer.hadFailure());
  const std::string notice = writer.takeFailureNotice();
  EXPECT_NE(notice.find("missing/SessionLog.log.txt"), std::string::npos) << notice;
  EXPECT_EQ(writer.takeFailureNotice(), "");
}

TEST_F(SessionLogWriterTest, AFailingBatchLogIsAFailureToo) {
  batchLogState() = BatchLogState{true, true, true, (folder_ / "nofolder" / "log.txt").string()};
  SessionLogWriter writer(log_.string());
  writer.startRun(clock_.now());
  std::string reason;
  EXPECT_FALSE(EmptyBatchLogForRun(&reason));
  EXPECT_NE(reason.find("nofolder"), std::string::npos);
  writer.LogTest("Keyboard", "OK");
  EXPECT_TRUE(writer.hadFailure());
  // The session log itself was written.
  EXPECT_NE(readFile(log_).find("  Keyboard "), std::string::npos);
}

}  // namespace
