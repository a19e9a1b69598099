// The session-log writer of a test window: lines appended one write at a time, the Start
// column that follows the last line, the batch log that receives the same texts while a batch
// runs, and failures that are kept for one notice instead of ending anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <tuple>
#include <vector>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/log_failure_notice.h"
#include "desk/testrun/session_log_writer.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "test_support.h"
#include "tests/support/file_size_limit.h"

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
  void TearDown() override {
    EndBatchLogRun();
    batchLogState() = BatchLogState{};
  }

  // The batch window starts a run with these options: the log's run begins (true), or is
  // refused, with why.
  bool openBatchWindow(bool saveLog, bool rewrite, std::string* why = nullptr) {
    EndBatchLogRun();
    batchLogState() = BatchLogState{true, saveLog, rewrite, saveLog ? batch_.string() : std::string()};
    const std::optional<hvxtest::BatchLogRefusal> refused = BeginBatchLogRun();
    if (refused && why) *why = refused->error;
    return !refused;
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
  EXPECT_EQ(batch, "      " + std::string(71, 'x') + "\r\n      " + std::string(9, 'x') + "\r\n" + "  Serial loopback" +
                       std::string(30, ' ') + "OK        14:05:09   14:05:09\r\n\r\n");
  // What the batch log holds is the tail of the session log.
  ASSERT_GE(session.size(), batch.size());
  EXPECT_EQ(session.substr(session.size() - batch.size()), batch);
}

// The log an earlier run of the program wrote is emptied at the start of a run in re-write mode.
TEST_F(SessionLogWriterTest, ReWriteModeEmptiesTheBatchLogAtEachRunStart) {
  const std::string result = hvxtest::sessionLogResultLine("Memory", "OK", runStart(), runStart());
  const std::string earlier = "      earlier run\r\n" + result + "\r\n";
  ASSERT_TRUE(openBatchWindow(true, false));
  ASSERT_TRUE(SaveBatchLog("      earlier run"));
  ASSERT_TRUE(SaveBatchLog(result));
  ASSERT_EQ(readFile(batch_), earlier);
  EXPECT_TRUE(openBatchWindow(true, false));
  EXPECT_EQ(readFile(batch_), earlier);   // appending mode keeps it

  EXPECT_TRUE(openBatchWindow(true, true));
  EXPECT_TRUE(std::filesystem::exists(batch_));
  EXPECT_EQ(readFile(batch_), "");
  EndBatchLogRun();

  batchLogState().open = false;   // the batch window has unloaded
  std::ofstream(batch_, std::ios::binary) << "kept\r\n";
  EXPECT_EQ(BeginBatchLogRun(), std::nullopt);
  EXPECT_EQ(readFile(batch_), "kept\r\n");
}

// The log a batch file names may be any file of the user's: it is written only when it is new
// or in the form of a batch log of ours, and emptied only when it is empty (or the program's
// record shows it wrote it, as above); anything else is refused when the run starts, named with
// the reason, and kept as it was: nothing of the run is written to it. The documents a user may
// name are tabled in batch_log_form_test.
TEST_F(SessionLogWriterTest, OnlyANewFileOrABatchLogOfOursIsEmptiedOrWritten) {
  const std::string result = hvxtest::sessionLogResultLine("Memory", "OK", runStart(), runStart());
  const struct {
    const char* what;
    std::string content;
    bool ours;
  } cases[] = {
      {"an empty file", "", true},
      {"a result line and its empty line", result + "\r\n", true},
      {"empty texts only", "\r\n\r\n", true},
      {"empty texts, a comment and a result", "\r\n\r\n      Core 2 was skipped\r\n" + result + "\r\n", true},
      {"a comment of several lines and a result",
       hvxtest::sessionLogComment(std::string(200, 'x')) + "\r\n" + result + "\r\n", true},
      {"a comment and no result", "\r\n\r\n      Core 2 was skipped\r\n", false},
      {"a letter", "Dear Ana,\nthe figures are attached.\n", false},
      {"a text with Windows line ends", "Minutes of the meeting\r\n\r\nPresent: all\r\n", false},
      {"an indented line with a Unix line end", "      indented\n", false},
      {"a result line without its empty line", result + "Minutes\r\n", false},
      {"an office document", std::string("PK\x03\x04\x14\0\x06\0", 8) + std::string(5000, 'z'), false},
  };
  const std::string appended = hvxtest::sessionLogComment("appended");
  int files = 0;
  for (const auto& c : cases) {
    for (const bool rewrite : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (rewrite ? ", re-write" : ", append"));
      batch_ = folder_ / ("batch-" + std::to_string(++files) + ".txt");
      std::ofstream(batch_, std::ios::binary | std::ios::trunc) << c.content;
      std::string refusal;
      const bool begun = openBatchWindow(true, rewrite, &refusal);
      if (c.ours && rewrite && !c.content.empty()) {
        // Its form lets lines be added, but no record shows the program wrote it.
        EXPECT_FALSE(begun);
        EXPECT_EQ(refusal, "cannot re-write " + batch_.string() + ": this program has no record of writing it");
        EXPECT_EQ(readFile(batch_), c.content);
      } else if (c.ours) {
        ASSERT_TRUE(begun) << refusal;
        std::string writeError;
        EXPECT_TRUE(SaveBatchLog(appended, &writeError)) << writeError;
        EXPECT_EQ(readFile(batch_), (rewrite ? std::string() : c.content) + appended + "\r\n");
      } else {
        EXPECT_FALSE(begun);
        EXPECT_EQ(refusal,
                  "cannot use " + batch_.string() + " as the batch log: it is not a batch log of this program");
        EXPECT_EQ(readFile(batch_), c.content);
      }
    }
  }
}

// A FIFO, a device or a folder under the batch log's name is refused at once, never waited on.
TEST_F(SessionLogWriterTest, ABatchLogThatIsNoRegularFileIsRefusedWithoutWaiting) {
  namespace fs = std::filesystem;
  const std::string fifo = (folder_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder");
  fs::create_symlink("/dev/null", folder_ / "device");
  for (const char* name : {"pipe", "folder", "device"}) {
    SCOPED_TRACE(name);
    batchLogState() = BatchLogState{true, true, true, (folder_ / name).string()};
    auto attempt = std::async(std::launch::async, [] {
      const std::optional<hvxtest::BatchLogRefusal> refused = BeginBatchLogRun();
      return refused ? refused->error : std::string();
    });
    if (attempt.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the batch log waits on the FIFO";
      for (int i = 0; i < 4; ++i) ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
    }
    EXPECT_EQ(attempt.get(), "cannot use " + (folder_ / name).string() + ": it is not a regular file");
    const auto refused = hvxtest::batchLogRefusal((folder_ / name).string(), hvxtest::BatchLogUse::kRewrite);
    EXPECT_EQ(refused ? refused->why : "", "it is not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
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
  const std::vector<SessionLogWriter::LogFailure> failures = writer.takeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].log, SessionLogWriter::Log::kSession);
  ASSERT_EQ(failures[0].reasons.size(), 1u) << "both lines failed for one reason, kept once";
  EXPECT_NE(failures[0].reasons[0].find("missing/SessionLog.log.txt"), std::string::npos) << failures[0].reasons[0];
  EXPECT_FALSE(failures[0].gotLines);
  EXPECT_TRUE(writer.takeFailures().empty());
}

// A batch log whose lines fail is a failure of the run's logs, told once; the notice knows
// whether the failing log still received some of the run's lines, so it never says that a log
// could not be written when rows were written to it.
TEST_F(SessionLogWriterTest, AFailingBatchLogIsAFailureToo) {
  std::string why;
  ASSERT_TRUE(openBatchWindow(true, false, &why)) << why;
  SessionLogWriter writer(log_.string());
  writer.startRun(clock_.now());
  writer.LogTest("Keyboard", "OK");
  EXPECT_FALSE(writer.hadFailure());
  std::ofstream(batch_, std::ios::binary | std::ios::app) << "Dear Ana,\n";   // no batch log of ours any more
  writer.LogTest("Mouse", "OK");
  ASSERT_TRUE(writer.hadFailure());
  const std::vector<SessionLogWriter::LogFailure> failures = writer.takeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].log, SessionLogWriter::Log::kBatch);
  EXPECT_EQ(failures[0].file, batch_.string());
  EXPECT_TRUE(failures[0].gotLines);
  EXPECT_EQ(failures[0].reasons, std::vector<std::string>{"cannot write " + batch_.string() +
                                                          ": another program wrote into it during the run, so the "
                                                          "run's later lines were not added to it"});
  // The session log itself was written.
  EXPECT_NE(readFile(log_).find("  Mouse "), std::string::npos);

  SessionLogWriter second(log_.string());
  second.startRun(clock_.now());
  second.LogTest("Keyboard", "OK");
  const std::vector<SessionLogWriter::LogFailure> secondFailures = second.takeFailures();
  ASSERT_EQ(secondFailures.size(), 1u);
  EXPECT_FALSE(secondFailures[0].gotLines) << "no line of this window reached the batch log";
}

// A log that fails for several reasons keeps each once, in the order they happened, and at most
// three of them: the notice gives them all and says when there were more. Here the session log's
// folder is missing, then a folder and a link stand under its name, then a file-size limit stops
// it, and at last a line lands.
TEST_F(SessionLogWriterTest, EachDistinctReasonIsToldOnceInOrder) {
  const auto folder = folder_ / "session";
  const auto log = folder / "SessionLog.log.txt";
  SessionLogWriter writer(log.string());
  writer.startRun(clock_.now());
  writer.LogTest("Keyboard", "OK");
  writer.LogTest("Mouse", "OK");   // the same reason again
  std::filesystem::create_directories(log);
  writer.LogTest("Keyboard", "OK");
  std::filesystem::remove(log);
  std::filesystem::create_symlink(log_, log);
  writer.LogTest("Keyboard", "OK");
  std::filesystem::remove(log);
  std::ofstream(log, std::ios::binary) << "HEADER\r\n";
  {
    const hvx::testsupport::FileSizeLimit limit(std::filesystem::file_size(log));
    ASSERT_TRUE(limit.ok());
    writer.LogTest("Keyboard", "OK");
  }
  writer.LogTest("Mouse", "OK");
  const std::string path = log.string();
  EXPECT_EQ(logFailureNotice(writer.takeFailures()),
            "Not every line could be written to the test log file (cannot create " + path +
                ": No such file or directory; then cannot use " + path + ": it is not a regular file; then cannot use " + path +
                ": it is a link, and the session log is never written through a link; and other reasons). "
                "The tests were not affected; their results are in the test window.");
}

// In a remote run the tested computer tells each reason its batch log missed a line as it meets
// it. The window's end message names that log with its path there, also when it is the only one
// that failed, and words it as its own: each reason once, in order, past three "and other
// reasons", and "could not be written" only while no line of the run is known to have reached it.
TEST_F(SessionLogWriterTest, TheTestedComputersBatchLogIsToldWithTheWindowsOwnLogs) {
  const std::string tested = "/home/ana/.local/share/Halvex/RemoteLogs/log.txt";
  const std::string full = "cannot write " + tested + ": File too large";
  const std::string busy = "cannot use " + tested + " as the batch log: another program has it open for writing";
  {
    SessionLogWriter writer(log_.string());
    writer.startRun(clock_.now());
    writer.testedBatchLogMissed(tested, "", true);   // only that lines reached it
    EXPECT_FALSE(writer.hadFailure());
    EXPECT_TRUE(writer.takeFailures().empty());
  }
  {
    SessionLogWriter writer(log_.string());
    writer.startRun(clock_.now());
    writer.testedBatchLogMissed(tested, busy, false);
    writer.testedBatchLogMissed(tested, busy, false);
    EXPECT_EQ(logFailureNotice(writer.takeFailures()),
              "The tested computer's batch log " + tested + " could not be written (" + busy +
                  "). The tests were not affected; their results are in the test window.");
  }
  {
    SessionLogWriter writer((folder_ / "missing" / "SessionLog.log.txt").string());
    writer.startRun(clock_.now());
    writer.testedBatchLogMissed(tested, busy, false);
    writer.LogTest("Keyboard", "OK");   // the window's own session log fails too
    writer.testedBatchLogMissed(tested, "", true);   // lines reached the tested computer's log after all
    for (const char* more : {"cannot create a", "cannot create b", "cannot create c"})
      writer.testedBatchLogMissed(tested, more, true);
    writer.testedBatchLogMissed(tested, full, true);
    const std::string session = (folder_ / "missing" / "SessionLog.log.txt").string();
    EXPECT_EQ(logFailureNotice(writer.takeFailures()),
              "The session log could not be written (cannot create " + session +
                  ": No such file or directory). Not every line could be written to the tested computer's batch log " +
                  tested + " (" + busy +
                  "; then cannot create a; then cannot create b; and other reasons). The tests were not affected; "
                  "their results are in the test window.");
  }
}

}  // namespace
