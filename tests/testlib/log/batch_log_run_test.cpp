// A run of the batch log: the record's lock is taken before the look that decides, once when the
// run starts and once when it ends, and never for a line; what lands while the lock is waited
// for is never emptied nor vouched for; the record vouches at the end only for what the run
// wrote on top of what it vouched for; a write lease keeps other programs' lines out of the gap
// between the look and the write, while a program that only reads the log does not stop a
// re-write. Each test has a data folder, and so a record, of its own.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "platform/unique_fd.h"
#include "runtime/date.h"
#include "testlib/log/kernel_files.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "testlib/log/written_logs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_lease.h"
#include "tests/testlib/log/batch_log_run_fixture.h"

namespace hvxtest {
namespace {

namespace fs = std::filesystem;
using hvx::platform::UniqueFd;
using hvx::platform::fakes::ScopedMessagePump;
using hvx::platform::fakes::ScriptedMessagePump;
using hvx::testsupport::ReadFile;
using hvx::testsupport::ScopedEnv;
using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;
using hvx::testsupport::HeldRecordLock;
using namespace hvxtest::logtest;

// The lines of a run neither read nor write the record, nor wait for its lock: another program
// may hold the lock all through the run. Only its end notes the log, once the lock is free.
TEST_F(BatchLogRunTest, TheRecordCostsARunNotALine) {
  const std::string log = writeOurs("batch.txt");
  BatchLogRun run;
  ASSERT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
  const std::string record = ReadFile(writtenLogsRecordPath());
  ScriptedMessagePump pump;
  const ScopedMessagePump scoped(pump);
  HeldRecordLock other;
  ASSERT_TRUE(other.held());
  for (int line = 0; line < 20; ++line) ASSERT_TRUE(run.line(resultLine("Line " + std::to_string(line))));
  EXPECT_EQ(pump.pumpCount(), 0) << "a line waited for the record's lock";
  EXPECT_EQ(ReadFile(writtenLogsRecordPath()), record);
  const std::optional<BatchLogRefusal> meanwhile = batchLogRefusal(log, BatchLogUse::kRewrite);
  // The record still shows the log as the run began it, with a run writing it (which, for a look
  // from outside, cannot be told from a run that never ended).
  ASSERT_TRUE(meanwhile.has_value());
  EXPECT_EQ(meanwhile->kind, BatchLogRefusalKind::kUnfinishedRun) << meanwhile->why;
  pump.at(3, [&] { other.letGo(); });
  run.end();
  EXPECT_GE(pump.pumpCount(), 3) << "the end waited for the lock, the window's events handled";
  EXPECT_EQ(rewriteRefused(log), std::nullopt);
  EXPECT_EQ(ReadFile(log), "");
}

// Another program holds the record's lock; while the run waits for it, the user changes the
// log. What decides is the log after the lock is taken: a re-write refuses it, and a run's end
// does not vouch for it, so no later re-write empties it either.
TEST_F(BatchLogRunTest, AChangeWhileTheLockIsAwaitedIsNeverEmptiedNorVouchedFor) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
  } changes[] = {
      {"a row typed by hand", [](const std::string& log) { typeARow(log); }},
      {"a character changed in place, its size and time kept", [](const std::string& log) { editInPlace(log); }},
  };
  for (const auto& c : changes) {
    for (const bool atTheEnd : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (atTheEnd ? ", at the run's end" : ", at a re-write's start"));
      const std::string log = writeOurs("batch-" + std::to_string(&c - changes) + (atTheEnd ? "-end" : "") + ".txt");
      BatchLogRun run;
      if (atTheEnd) {
        ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
        ASSERT_TRUE(run.line(resultLine("Keyboard")));
      }
      std::string changed;
      {
        ScriptedMessagePump pump;
        const ScopedMessagePump scoped(pump);
        HeldRecordLock other;
        ASSERT_TRUE(other.held());
        pump.at(1, [&] {
          c.change(log);
          changed = ReadFile(log);
        });
        pump.at(4, [&] { other.letGo(); });
        if (atTheEnd) {
          run.end();
        } else {
          const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
          ASSERT_TRUE(refused.has_value());
          EXPECT_EQ(refused->why, kChangedSince);
          EXPECT_EQ(refused->error, "cannot re-write " + log + ": " + kChangedSince);
        }
        EXPECT_GE(pump.pumpCount(), 4);
      }
      ASSERT_NE(changed, "");
      EXPECT_EQ(ReadFile(log), changed);
      EXPECT_NE(rewriteRefused(log), std::nullopt);
      EXPECT_EQ(ReadFile(log), changed);
    }
  }
}

// Without the record's lock nothing is emptied. A lock another program holds all through the wait
// is busy, not an error: the refusal says to try again in a moment, and nothing about the log.
TEST_F(BatchLogRunTest, NoLockWithinTheBoundMeansNothingIsEmptied) {
  const std::string log = writeOurs("batch.txt");
  const std::string before = ReadFile(log);
  HeldRecordLock other;
  ASSERT_TRUE(other.held());
  BatchLogRun run;
  const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
  ASSERT_TRUE(refused.has_value());
  const std::string why = "another program is using the record of batch logs; try again in a moment";
  EXPECT_EQ(refused->why, why);
  EXPECT_EQ(refused->kind, BatchLogRefusalKind::kRecordBusy);
  EXPECT_EQ(refused->error, "cannot re-write " + log + ": " + why);
  EXPECT_EQ(ReadFile(log), before);
  other.letGo();
  EXPECT_EQ(rewriteRefused(log), std::nullopt) << "the log is still as the record shows it";
}

// The record's lock file is opened for writing, as a lock over NFS needs: a lock file that can
// be opened for reading only gives no lock, and the program says so.
TEST_F(BatchLogRunTest, TheRecordsLockIsOpenedForWriting) {
  const std::string log = writeOurs("batch.txt");
  const std::string lock = writtenLogsLockPath();
  const UniqueFd fd(::open(lock.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  // Root opens any file for writing, except one marked immutable.
  int flags = 0;
  const bool immutable = ::geteuid() == 0 && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
                         ::ioctl(fd.get(), FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) == 0;
  if (!immutable) ::chmod(lock.c_str(), 0444);
  const bool readOnly = ::access(lock.c_str(), W_OK) != 0 || immutable;
  std::optional<std::string> refused;
  if (readOnly) refused = rewriteRefused(log);
  if (immutable) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags);
  }
  ::chmod(lock.c_str(), 0644);
  if (!readOnly) GTEST_SKIP() << "no file here can be opened for reading only by this user";
  ASSERT_TRUE(refused.has_value());
  const std::string why =
      "the lock of the record of the batch logs this program wrote, " + lock + ", cannot be had (it cannot be opened (";
  EXPECT_EQ(refused->rfind(why, 0), 0u) << *refused;
  EXPECT_NE(ReadFile(log), "");
}

// A change of the same size made in place during a run is not vouched for: the end reads the
// log back and finds what the run did not write.
TEST_F(BatchLogRunTest, AnInPlaceEditDuringARunIsNotVouchedFor) {
  const std::string log = path("batch.txt");
  BatchLogRun run;
  ASSERT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
  ASSERT_TRUE(run.line(resultLine("Memory")));
  editInPlace(log);
  ASSERT_TRUE(run.line(resultLine("Keyboard")));
  run.end();
  const std::string edited = ReadFile(log);
  EXPECT_EQ(rewriteRefused(log), kNoRecord);
  EXPECT_EQ(ReadFile(log), edited);
}

// A log the program wrote and the user then renamed to keep it is the user's: a re-write that
// names its new name refuses it, since the record's entry names the old one.
TEST_F(BatchLogRunTest, ALogRenamedToKeepItIsNotEmptiedByItsNewName) {
  const std::string log = writeOurs("batch.txt");
  const std::string kept = path("kept-from-monday.txt");
  const std::string content = ReadFile(log);
  fs::rename(log, kept);
  EXPECT_EQ(rewriteRefused(kept), kNoRecord);
  EXPECT_EQ(ReadFile(kept), content);
  EXPECT_EQ(rewriteRefused(log), std::nullopt) << "the old name is a new log";
  EXPECT_EQ(ReadFile(kept), content);
}

// A run killed midway never ends: the record vouches for the log as the run began it, and a
// later re-write refuses the lines the run left, saying that the run never ended.
TEST_F(BatchLogRunTest, ARunKilledMidwayLeavesALogThatIsRefused) {
  const std::string log = writeOurs("batch.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BatchLogRun run;
    const bool ok = !run.begin(log, BatchLogUse::kRewrite) && run.line(resultLine("Memory"));
    ::_exit(ok ? 0 : 1);   // no end, as a killed program
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string left = ReadFile(log);
  EXPECT_EQ(left, resultLine("Memory") + "\r\n");
  EXPECT_EQ(rewriteRefused(log),
            "the last run of this program that wrote it began and its end was never noted (the program was stopped, "
            "the computer went down, or the record of batch logs could not be written then), so it cannot vouch for "
            "what the log holds; empty or remove the file yourself to re-write it, or choose another log file");
  EXPECT_EQ(ReadFile(log), left);
}

// The record cannot take a run's start or end (a file-size limit refuses its write, as a file
// system may). The run goes on and says so with the reason at that moment; a later re-write from
// the same program refuses the log with that reason, never as a run that never ended nor as a log
// it has no record of; another program, which only has the record, says the run's end was never
// noted and what may be why. Once the user empties the log, runs re-write it as before.
TEST_F(BatchLogRunTest, ARecordThatCannotBeWrittenIsToldThenAndNotMisreadLater) {
  struct Case {
    const char* what;
    bool loggedBefore;      // a run of this program wrote the log, and the record noted it
    bool startRefused;      // the record cannot take the run's start either
    bool anotherProgram;    // the run is another program's: its reason stays there
    BatchLogRefusalKind kind;
  };
  const Case cases[] = {
      {"the run's end", true, false, false, BatchLogRefusalKind::kRewriteOnly},
      {"the run's start and end, with no record yet", false, true, false, BatchLogRefusalKind::kRewriteOnly},
      {"the run's end, in another program", true, false, true, BatchLogRefusalKind::kUnfinishedRun},
  };
  const std::string record = writtenLogsRecordPath();
  const std::string cannotWrite = "Cannot write \"" + record + "\": File too large";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = path("batch" + std::to_string(n++) + ".txt");
    if (c.loggedBefore) {
      writeOurs(log.substr(log.rfind('/') + 1));
    } else {
      fs::remove(record);
    }
    // The run; false when a step did not go as the case says.
    const auto run = [&] {
      BatchLogRun run;
      std::optional<hvx::testsupport::FileSizeLimit> limit;
      if (c.startRefused) limit.emplace(16);
      bool ok = !run.begin(log, BatchLogUse::kRewrite);
      EXPECT_EQ(run.recordNotWritten(), c.startRefused ? "cannot note " + log + " in the record of batch logs: " +
                                                             cannotWrite
                                                       : "");
      limit.reset();
      ok = run.line(resultLine("Memory")) && ok;
      limit.emplace(16);
      std::string error;
      EXPECT_FALSE(run.end(&error));
      EXPECT_EQ(error, "cannot note " + log + " in the record of batch logs: " + cannotWrite);
      return ok && error.find("File too large") != std::string::npos;
    };
    if (c.anotherProgram) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) ::_exit(run() ? 0 : 1);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ASSERT_TRUE(run());
    }
    const std::string left = ReadFile(log);
    ASSERT_EQ(left, resultLine("Memory") + "\r\n");
    for (const std::optional<BatchLogRefusal>& refused :
         {batchLogRefusal(log, BatchLogUse::kRewrite), BatchLogRun().begin(log, BatchLogUse::kRewrite)}) {
      ASSERT_TRUE(refused.has_value()) << "the log was emptied";
      EXPECT_EQ(refused->kind, c.kind) << refused->why;
      if (c.anotherProgram) {
        EXPECT_NE(refused->why.find("its end was never noted"), std::string::npos) << refused->why;
        EXPECT_NE(refused->why.find("the record of batch logs could not be written then"), std::string::npos)
            << refused->why;
      } else {
        EXPECT_EQ(refused->why, "this program could not note in its record of batch logs what it last wrote into it (" +
                                    cannotWrite +
                                    "), so it cannot vouch for what the log holds; empty or remove the file yourself "
                                    "to re-write it, or choose another log file");
      }
    }
    EXPECT_EQ(ReadFile(log), left);
    // The user empties it: the next run re-writes it, and the one after it too.
    fs::resize_file(log, 0);
    writeOurs(log.substr(log.rfind('/') + 1));
    EXPECT_EQ(rewriteRefused(log), std::nullopt);
  }
}

// A log of only comments is in the writer's form but holds no result line, which alone makes a
// text ours by its form. The program's own such log stays ours: for a later program, since the
// record vouches for it; and within its run where no lease can be had (a reader holds it open),
// since it holds just what the run wrote.
TEST_F(BatchLogRunTest, ALogOfOnlyCommentsTheProgramWroteStaysOurs) {
  const std::string comment = sessionLogComment("Core 2 was skipped");
  {
    SCOPED_TRACE("a later program");
    const std::string log = path("later.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      BatchLogRun run;
      const bool ok = !run.begin(log, BatchLogUse::kRewrite) && run.line(comment);
      run.end();
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string error;
    EXPECT_TRUE(appendBatchLogLine(log, resultLine("Memory"), &error)) << error;
    EXPECT_EQ(ReadFile(log), comment + "\r\n" + resultLine("Memory") + "\r\n");
  }
  {
    SCOPED_TRACE("a reader holds it open");
    const std::string log = path("read.txt");
    WriteFile(log, "");
    const UniqueFd reader(::open(log.c_str(), O_RDONLY | O_CLOEXEC));
    BatchLogRun run;
    ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
    std::string error;
    EXPECT_TRUE(run.line(comment, &error)) << error;
    EXPECT_TRUE(run.line(resultLine("Memory"), &error)) << error;
    EXPECT_EQ(ReadFile(log), comment + "\r\n" + resultLine("Memory") + "\r\n");
  }
}

// Looks at the log's file system, each a full judging of the log, counted while the object lives.
class CountedJudgings {
 public:
  CountedJudgings() {
    setFileSystemTypeOf([this](int fd) -> std::optional<int64_t> {
      ++count;
      struct statfs info {};
      if (::fstatfs(fd, &info) != 0) return std::nullopt;
      return static_cast<int64_t>(info.f_type);
    });
  }
  ~CountedJudgings() { setFileSystemTypeOf({}); }
  CountedJudgings(const CountedJudgings&) = delete;
  CountedJudgings& operator=(const CountedJudgings&) = delete;

  int count = 0;
};

// A run knows what it wrote: a line that finds the log as the run left it is added without
// reading the log again, with or without a lease (a reader beside the log keeps any lease away).
// A change by another program since makes the next line read it whole once.
TEST_F(BatchLogRunTest, ALineIsAddedWithoutReadingTheLogAgain) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader beside the log" : "nobody beside the log");
    const std::string log = writeOurs(reader ? "read.txt" : "alone.txt");
    const UniqueFd other(reader ? ::open(log.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    CountedJudgings judgings;
    BatchLogRun run;
    ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
    EXPECT_EQ(judgings.count, 1);
    for (int line = 0; line < 20; ++line) ASSERT_TRUE(run.line(resultLine("Line " + std::to_string(line))));
    EXPECT_EQ(judgings.count, 1) << "a line read the log again";
    appendTo(log, "\r\n");   // another program ends the last row with the empty line the form allows
    ASSERT_TRUE(run.line(resultLine("After the change")));
    ASSERT_TRUE(run.line(resultLine("And one more")));
    EXPECT_EQ(judgings.count, 2) << "the change was not judged, or judged more than once";
  }
}

// Another program's open of the log never waits while the log is read and judged: no lease is
// held then (one is held only for the last look and the write). Here the other program's open
// is made at each look, without waiting (O_NONBLOCK), as an editor's or a "tail"'s would be.
TEST_F(BatchLogRunTest, NoOtherProgramWaitsWhileTheLogIsRead) {
  for (const BatchLogUse use : {BatchLogUse::kRewrite, BatchLogUse::kAppend}) {
    SCOPED_TRACE(use == BatchLogUse::kRewrite ? "re-write" : "append");
    const std::string log = writeOurs(use == BatchLogUse::kRewrite ? "rewritten.txt" : "appended.txt");
    std::vector<int> opens;   // errno of each open at a look, 0 when it was opened at once
    setFileSystemTypeOf([&](int fd) -> std::optional<int64_t> {
      const UniqueFd other(::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      opens.push_back(other.get() >= 0 ? 0 : errno);
      struct statfs info {};
      if (::fstatfs(fd, &info) != 0) return std::nullopt;
      return static_cast<int64_t>(info.f_type);
    });
    BatchLogRun run;
    const std::optional<BatchLogRefusal> refused = run.begin(log, use);
    setFileSystemTypeOf({});
    EXPECT_EQ(refused, std::nullopt);
    ASSERT_FALSE(opens.empty());
    for (const int error : opens) EXPECT_EQ(error, 0) << std::strerror(error);
  }
}

// A log with a second name (a hard link, or a copy of the home made with "cp -al") keeps its
// bytes under every name: a re-write refuses it, before the run and when it starts, with the
// reason; appending to it loses nothing and goes on.
TEST_F(BatchLogRunTest, ALogWithASecondNameIsNotEmptied) {
  const std::string kept = path("snapshot");
  fs::create_directory(kept);
  const std::string why = "it has more than one name, and a re-write would empty it under the others too";
  for (const std::string& second : {path("monday.txt"), kept + "/batch.txt"}) {
    SCOPED_TRACE(second);
    const std::string log = writeOurs("batch.txt");
    ASSERT_EQ(::link(log.c_str(), second.c_str()), 0);
    const std::string before = ReadFile(log);
    const std::optional<BatchLogRefusal> looked = batchLogRefusal(log, BatchLogUse::kRewrite);
    EXPECT_EQ(looked ? looked->why : "", why);
    BatchLogRun run;
    const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error, "cannot re-write " + log + ": " + why);
    EXPECT_EQ(refused->kind, BatchLogRefusalKind::kRewriteOnly);
    EXPECT_EQ(ReadFile(log), before);
    EXPECT_EQ(ReadFile(second), before);
    std::string error;
    EXPECT_TRUE(appendBatchLogLine(log, resultLine("Keyboard"), &error)) << error;
    EXPECT_EQ(ReadFile(second), before + resultLine("Keyboard") + "\r\n");
    ::unlink(second.c_str());
    ::unlink(log.c_str());
  }
}

// Another program writes into the log during the run. When the log is then no batch log of
// ours, the line says so, and the run's later lines are not added either, with the same words;
// what the other program wrote is kept, and the record does not vouch for the log. When it is
// still one of ours (another run's line), the run's lines go on, but the record no longer
// vouches for the log at the end.
TEST_F(BatchLogRunTest, AnotherProgramsWriteDuringTheRunIsNeverVouchedFor) {
  const std::string letter = "Dear Ana,\n";
  {
    SCOPED_TRACE("a letter");
    const std::string log = path("letter.txt");
    BatchLogRun run;
    ASSERT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
    ASSERT_TRUE(run.line(resultLine("Memory")));
    appendTo(log, letter);
    // The log holds the run's first line: the words never say the run's lines were not added.
    const std::string wroteInto = "cannot write " + log +
                                  ": another program wrote into it during the run, so the run's later lines were not "
                                  "added to it";
    for (const char* test : {"Keyboard", "Serial loopback"}) {
      std::string error;
      EXPECT_FALSE(run.line(resultLine(test), &error));
      EXPECT_EQ(error, wroteInto);
    }
    run.end();
    EXPECT_EQ(ReadFile(log), resultLine("Memory") + "\r\n" + letter);
    const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kAppend);
    EXPECT_EQ(refused ? refused->why : "", "it is not a batch log of this program");
  }
  {
    SCOPED_TRACE("another run's row");
    const std::string log = path("rows.txt");
    BatchLogRun run;
    ASSERT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
    ASSERT_TRUE(run.line(resultLine("Memory")));
    std::string error;
    ASSERT_TRUE(appendBatchLogLine(log, resultLine("Another run"), &error)) << error;
    EXPECT_TRUE(run.line(resultLine("Keyboard"), &error)) << error;
    run.end();
    EXPECT_EQ(rewriteRefused(log), kNoRecord);
  }
}

// A program that only reads the log (a "tail -f") does not stop a re-write. One that has it open
// for writing is waited for a moment, then the log is refused with the reason, and kept.
TEST_F(BatchLogRunTest, AReaderDoesNotStopARewriteAWriterDoes) {
  for (const int access : {O_RDONLY, O_WRONLY}) {
    SCOPED_TRACE(access == O_RDONLY ? "a reader" : "a writer");
    const std::string log = writeOurs(access == O_RDONLY ? "read.txt" : "written.txt");
    const std::string before = ReadFile(log);
    const UniqueFd other(::open(log.c_str(), access | O_CLOEXEC));
    ASSERT_GE(other.get(), 0);
    BatchLogRun run;
    const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
    if (access == O_RDONLY) {
      EXPECT_EQ(refused, std::nullopt);
      EXPECT_EQ(ReadFile(log), "");
      EXPECT_TRUE(run.line(resultLine("Memory")));
    } else {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->error, "cannot use " + log + " as the batch log: another program has it open for writing");
      EXPECT_EQ(ReadFile(log), before);
    }
  }
}

// The gap between the look and the emptying, measured: another process appends a user's line
// 0-300 µs after each re-write started. Under a write lease not one line is lost
// (bench/log/rewrite_race measures the same over thousands of tries and other file systems);
// without one, the last look narrows the gap but cannot close it.
TEST_F(BatchLogRunTest, NoUsersLineIsLostToARewriteThatRacesIt) {
  if (!hvx::testsupport::writeLeaseGranted(folder_.path()))
    GTEST_SKIP() << "this machine grants no write lease on " << folder_.path();
  constexpr int kTries = 150;
  const std::string log = path("batch.txt");
  int toUser[2], fromUser[2];
  ASSERT_EQ(::pipe(toUser), 0);
  ASSERT_EQ(::pipe(fromUser), 0);
  const pid_t user = ::fork();
  ASSERT_GE(user, 0);
  if (user == 0) {
    ::close(toUser[1]);
    ::close(fromUser[0]);
    for (int32_t delay; ::read(toUser[0], &delay, sizeof delay) == sizeof delay;) {
      const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
      while (std::chrono::steady_clock::now() < at) {
      }
      const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      char done = fd >= 0 && ::write(fd, kUsersLine.data(), kUsersLine.size()) > 0 ? 1 : 0;
      if (fd >= 0) ::close(fd);
      if (::write(fromUser[1], &done, 1) != 1) break;
    }
    ::_exit(0);
  }
  ::close(toUser[0]);
  ::close(fromUser[1]);
  std::mt19937 random(47);
  std::uniform_int_distribution<int32_t> delays(0, 300);
  int lost = 0;
  for (int n = 0; n < kTries; ++n) {
    ::unlink(log.c_str());
    writeOurs("batch.txt");
    const int32_t delay = delays(random);
    ASSERT_EQ(::write(toUser[1], &delay, sizeof delay), static_cast<ssize_t>(sizeof delay));
    { BatchLogRun run; run.begin(log, BatchLogUse::kRewrite); }
    char appended = 0;
    ASSERT_EQ(::read(fromUser[0], &appended, 1), 1);
    ASSERT_EQ(appended, 1);
    if (ReadFile(log).find(kUsersLine) == std::string::npos) ++lost;
  }
  ::close(toUser[1]);
  ::close(fromUser[0]);
  ::waitpid(user, nullptr, 0);
  EXPECT_EQ(lost, 0) << "of " << kTries;
}

}  // namespace
}  // namespace hvxtest
