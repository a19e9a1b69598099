// A run whose start or end the record of batch logs could not take: the process that ran it keeps
// why, for that file only, until a later change of the file is noted; a program that has only
// the record words its refusal so that it holds whatever happened to the log. Each test has a
// data folder, and so a record, of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/regular_file.h"
#include "testlib/log/log_file.h"
#include "testlib/log/written_logs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_record_lock.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/log/batch_log_run_fixture.h"

namespace hvxtest {
namespace {

namespace fs = std::filesystem;
using hvx::testsupport::HeldRecordLock;
using hvx::testsupport::ReadFile;
using namespace hvxtest::logtest;

// Another program on the same data folder, started before the test's run so that it knows only
// the record: when asked, it answers what `answer` gives there, and ends.
class AnotherProgram {
 public:
  explicit AnotherProgram(const std::function<std::string()>& answer) {
    int ask[2], reply[2];
    if (::pipe2(ask, O_CLOEXEC) != 0) return;
    if (::pipe2(reply, O_CLOEXEC) != 0) {
      ::close(ask[0]);
      ::close(ask[1]);
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ask[1]);
      ::close(reply[0]);
      char go = 0;
      const bool asked = ::read(ask[0], &go, 1) == 1;
      ::_exit(asked && hvx::platform::writeAll(reply[1], answer()) ? 0 : 1);
    }
    ::close(ask[0]);
    ::close(reply[1]);
    ask_ = ask[1];
    reply_ = reply[0];
  }
  ~AnotherProgram() { ended(); }
  AnotherProgram(const AnotherProgram&) = delete;
  AnotherProgram& operator=(const AnotherProgram&) = delete;

  bool started() const { return child_ > 0; }
  // Its answer; "" when it gave none.
  std::string ask() {
    std::string said;
    if (::write(ask_, "?", 1) == 1) {
      char piece[512];
      for (ssize_t got; (got = ::read(reply_, piece, sizeof piece)) > 0;) said.append(piece, static_cast<size_t>(got));
    }
    return ended() ? said : "";
  }

 private:
  // True when it ended of itself, as told.
  bool ended() {
    if (ask_ >= 0) ::close(std::exchange(ask_, -1));   // a program never asked ends at once
    if (reply_ >= 0) ::close(std::exchange(reply_, -1));
    if (child_ <= 0) return false;
    int status = 0;
    const bool waited = ::waitpid(std::exchange(child_, -1), &status, 0) > 0;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t child_ = -1;
  int ask_ = -1, reply_ = -1;
};

// Another program holds the record's lock all through an append run: the run is told at its start
// (when the record had to change then) and at its end that the record could not note it, in words
// for that moment, and goes on. A later re-write from this process refuses the log with that
// reason, also after the end found the log twice over (as the run knows it and as it is now), and
// also for a new log, whose start needed no note. Another program, which has only the record,
// refuses it in words that hold whoever changed it. Once the user empties it, it is re-written.
TEST_F(BatchLogRunTest, AProcessKeepsWhyTheRecordCouldNotNoteItsRun) {
  const struct {
    const char* what;
    bool ours;                 // a log the program wrote before, which the record vouches for
    std::string othersWords;   // what a program with only the record says
  } cases[] = {
      {"a log the program wrote", true, kChangedSince},
      {"a new log", false, kNoRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.ours ? "ours" : "new") + ".txt";
    const std::string log = c.ours ? writeOurs(name) : path(name);
    AnotherProgram other([&] {
      const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kRewrite);
      return refused ? refused->why : std::string("emptied");
    });
    ASSERT_TRUE(other.started());
    const std::string notNoted = "cannot note " + log + " in the record of batch logs: " + kBusyThen;
    {
      HeldRecordLock held;
      ASSERT_TRUE(held.held());
      BatchLogRun run;
      ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
      EXPECT_EQ(run.recordNotWritten(), c.ours ? notNoted : "");
      EXPECT_TRUE(run.line(resultLine("Keyboard")));
      std::string error;
      EXPECT_FALSE(run.end(&error));
      EXPECT_EQ(error, notNoted);
    }
    const std::string left = ReadFile(log);
    ASSERT_NE(left.find("Keyboard"), std::string::npos);
    for (const std::optional<BatchLogRefusal>& refused :
         {batchLogRefusal(log, BatchLogUse::kRewrite), BatchLogRun().begin(log, BatchLogUse::kRewrite)}) {
      ASSERT_TRUE(refused.has_value()) << "the log was emptied";
      EXPECT_EQ(refused->kind, BatchLogRefusalKind::kRewriteOnly);
      EXPECT_EQ(refused->why, rememberedRefusal(kBusyThen));
    }
    EXPECT_EQ(other.ask(), c.othersWords);
    EXPECT_EQ(ReadFile(log), left);
    fs::resize_file(log, 0);
    writeOurs(name);
    EXPECT_EQ(rewriteRefused(log), std::nullopt);
  }
}

// This process could not note a run's end (a file-size limit refuses the record's write, as a file
// system may). The user removes the log, and another program makes a new one under its name, which
// the file system puts on the same inode: that file is not what this program wrote, and its
// re-write is refused in the record's words, as a program that has only the record refuses it,
// never with this process's reason.
TEST_F(BatchLogRunTest, ANewFileOnTheInodeOfAnUnnotedLogIsNotGivenThisProcesssReason) {
  const std::string log = writeOurs("batch.txt");
  AnotherProgram other([&] {
    const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kRewrite);
    return refused ? refused->why : std::string("emptied");
  });
  ASSERT_TRUE(other.started());
  {
    BatchLogRun run;
    ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
    ASSERT_TRUE(run.line(resultLine("Keyboard")));
    hvx::testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    ASSERT_FALSE(run.end());
  }
  const std::string cannotWrite = "Cannot write \"" + writtenLogsRecordPath() + "\": File too large";
  ASSERT_EQ(rewriteRefused(log), rememberedRefusal(cannotWrite));
  struct stat old {};
  ASSERT_EQ(::stat(log.c_str(), &old), 0);
  fs::remove(log);
  // Where the file system gives a freed inode again, one of the next new files gets it; those that
  // get another go aside.
  constexpr int kTries = 1000;
  bool reused = false;
  for (int made = 0; made < kTries && !reused; ++made) {
    appendTo(log, resultLine("Made by another program") + "\r\n\r\n");
    struct stat now {};
    ASSERT_EQ(::stat(log.c_str(), &now), 0);
    reused = now.st_dev == old.st_dev && now.st_ino == old.st_ino;
    if (!reused) fs::rename(log, path("aside-" + std::to_string(made) + ".txt"));
  }
  if (!reused) GTEST_SKIP() << "the file system gave the freed inode to none of " << kTries << " new files";
  const std::string made = ReadFile(log);
  const std::string recordsWords = other.ask();
  ASSERT_NE(recordsWords, "");
  EXPECT_NE(recordsWords, "emptied");
  for (const std::optional<BatchLogRefusal>& refused :
       {batchLogRefusal(log, BatchLogUse::kRewrite), BatchLogRun().begin(log, BatchLogUse::kRewrite)}) {
    ASSERT_TRUE(refused.has_value()) << "the new file was emptied";
    EXPECT_EQ(refused->why, recordsWords);
  }
  EXPECT_EQ(ReadFile(log), made);
}

}  // namespace
}  // namespace hvxtest
