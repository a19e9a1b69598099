// The batch log where the kernel's leases are not what a local disk gives: a network file system
// that refuses every lease as if the file were open elsewhere (NFS version 4 without a
// delegation, SMB without an oplock) or grants none (NFS version 3), and a kernel with leases
// switched off, which still tells a conflicting open before it looks at the setting. This
// program's fcntl, fstatfs and statfs stand in front of the C library's and answer as such a
// machine does; its fstat runs a test's step at a look at a descriptor open for writing, the
// look just before a write. Every use of the log works there, a refusal says only what is known,
// and nothing another program writes at the moment of that look is emptied unseen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "runtime/date.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "tests/support/emulated_leases.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_lease.h"

namespace hvxtest {
namespace {

using hvx::platform::UniqueFd;
using hvx::testsupport::atLookForWriting;
using hvx::testsupport::fileSystemLooks;
using hvx::testsupport::kNfs;
using hvx::testsupport::kNoLeaseMachines;
using hvx::testsupport::leaseRequests;
using hvx::testsupport::Leases;
using hvx::testsupport::Machine;
using Emulated = hvx::testsupport::EmulatedMachine;
using hvx::testsupport::ReadFile;
using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;

const std::string kUsersLine = "Ask Ben about the fan\r\n";
const std::string kWriterHasIt = "another program has it open for writing";

std::string resultLine(const std::string& name) {
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  return sessionLogResultLine(name, "OK", at, at);
}

std::string written(const std::string& text) { return text + "\r\n"; }

// True when `fd` is open on the file at `path`.
bool isOpenOn(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

void appendTo(const std::string& path, const std::string& text) {
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}


// Who else has the log open meanwhile.
enum class Beside { kNobody, kReader, kWriter };
const char* said(Beside beside) {
  return beside == Beside::kNobody ? "nobody beside it" : beside == Beside::kReader ? "a reader beside it" : "a writer beside it";
}

class BatchLogLeases : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  // A log the program wrote in one run on this machine, as the record shows it.
  std::string writeOurs(const std::string& name) {
    const std::string log = path(name);
    BatchLogRun run;
    EXPECT_EQ(run.begin(log, BatchLogUse::kRewrite), std::nullopt);
    EXPECT_TRUE(run.line(resultLine("Memory")));
    run.end();
    return log;
  }
  UniqueFd openBeside(const std::string& log, Beside beside) {
    if (beside == Beside::kNobody) return UniqueFd(-1);
    return UniqueFd(::open(log.c_str(), (beside == Beside::kReader ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
  }

  TempFolder folder_{"hvx-batch-log-leases"};
  TempFolder data_{"hvx-batch-log-leases-data"};
  hvx::testsupport::ScopedEnv dataDir_{"HVX_DATA_DIR", data_.path().c_str()};
};

// A new log, lines appended, a re-write and its lines, with nobody or a reader ("tail -f")
// beside the log: all go through where no lease is granted, and the record vouches for what the
// run left. A line reads nothing of the log (no look at its file system after the run began),
// and on a network file system no lease is asked for at all.
TEST_F(BatchLogLeases, EveryUseOfTheLogWorksWhereNoLeaseIsGranted) {
  for (const Machine& machine : kNoLeaseMachines) {
    for (const Beside beside : {Beside::kNobody, Beside::kReader}) {
      SCOPED_TRACE(std::string(machine.what) + ", " + said(beside));
      const std::string log = path(std::string("batch-") + std::to_string(&machine - kNoLeaseMachines) +
                                   (beside == Beside::kReader ? "-read" : "") + ".txt");
      const Emulated on(machine);
      std::string error;
      ASSERT_TRUE(appendBatchLogLine(log, resultLine("New"), &error)) << error;
      const UniqueFd other = openBeside(log, beside);
      {
        BatchLogRun run;
        ASSERT_EQ(run.begin(log, BatchLogUse::kAppend), std::nullopt);
        const int looksBefore = fileSystemLooks;
        EXPECT_TRUE(run.line(resultLine("Appended"), &error)) << error;
        EXPECT_TRUE(run.line(sessionLogComment("a comment"), &error)) << error;
        EXPECT_EQ(fileSystemLooks, looksBefore) << "a line read the log again";
      }
      EXPECT_EQ(ReadFile(log), written(resultLine("New")) + written(resultLine("Appended")) +
                                   written(sessionLogComment("a comment")));
      {
        BatchLogRun run;
        const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
        ASSERT_EQ(refused, std::nullopt) << (refused ? refused->error : "");
        EXPECT_EQ(ReadFile(log), "");
        EXPECT_TRUE(run.line(resultLine("Re-written"), &error)) << error;
      }
      EXPECT_EQ(ReadFile(log), written(resultLine("Re-written")));
      EXPECT_EQ(batchLogRefusal(log, BatchLogUse::kRewrite), std::nullopt) << "the record vouches for the run's log";
      if (machine.fileSystem != 0) {
        EXPECT_EQ(leaseRequests, 0) << "a lease was asked for on a network file system";
      }
    }
  }
}

// A program that has the log open for writing is named only where the kernel says so: with
// leases switched off it still tells the conflict, and the re-write is refused with that reason
// after a moment; on a network file system the lease says nothing, so it is not asked, and the
// re-write goes on with its last look just before the emptying.
TEST_F(BatchLogLeases, AWriterBesideTheLogIsNamedOnlyWhereTheKernelSaysSo) {
  for (const Machine& machine : kNoLeaseMachines) {
    SCOPED_TRACE(machine.what);
    const std::string log = writeOurs("batch-" + std::to_string(&machine - kNoLeaseMachines) + ".txt");
    const std::string before = ReadFile(log);
    const Emulated on(machine);
    const UniqueFd writer = openBeside(log, Beside::kWriter);
    ASSERT_GE(writer.get(), 0);
    BatchLogRun run;
    const std::optional<BatchLogRefusal> refused = run.begin(log, BatchLogUse::kRewrite);
    if (machine.leases == Leases::kSwitchedOff) {
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->error, "cannot use " + log + " as the batch log: " + kWriterHasIt);
      EXPECT_EQ(ReadFile(log), before);
    } else {
      EXPECT_EQ(refused, std::nullopt) << (refused ? refused->error : "");
      EXPECT_EQ(ReadFile(log), "");
    }
  }
}

// Another program appends a line at the very moment of the last look before the emptying (at a
// look at the descriptor to be written). Without a lease nothing keeps it out, so the look must
// see it: the log is judged again, holds a line that is not the program's, and is kept whole.
// On this machine's own disk (the last row), a lease is used where the kernel grants one.
TEST_F(BatchLogLeases, TheLastLookBeforeAnEmptyingSeesALineWrittenAtThatMoment) {
  static constexpr Machine kThisMachine{"this machine as it is", Leases::kNone, 0};
  for (const Machine* machine : {&kNoLeaseMachines[0], &kNoLeaseMachines[3], &kNoLeaseMachines[4], &kThisMachine}) {
    for (const Beside beside : {Beside::kNobody, Beside::kReader}) {
      SCOPED_TRACE(std::string(machine->what) + ", " + said(beside));
      const std::string log = writeOurs("batch.txt");
      std::optional<Emulated> on;
      if (machine != &kThisMachine) on.emplace(*machine);
      const UniqueFd other = openBeside(log, beside);
      bool appended = false;
      atLookForWriting = [&](int fd) {
        if (!isOpenOn(fd, log)) return false;   // the record's lock, say
        appendTo(log, kUsersLine);
        appended = true;
        return true;
      };
      std::string error;
      EXPECT_FALSE(emptyBatchLog(log, &error));
      atLookForWriting = nullptr;
      ASSERT_TRUE(appended) << "no look at a descriptor open for writing";
      EXPECT_EQ(error, "cannot use " + log + " as the batch log: it is not a batch log of this program");
      EXPECT_EQ(ReadFile(log), written(resultLine("Memory")) + kUsersLine);
      ::unlink(log.c_str());
    }
  }
}

// On a disk that grants leases, another program that appends while the last look and the
// emptying are made (here: at that look, under the lease) waits for the lease: its open goes on
// once the log is emptied, so its line is kept, after the emptying.
TEST_F(BatchLogLeases, ALineAppendedUnderTheLeaseIsKeptAfterTheEmptying) {
  if (!hvx::testsupport::writeLeaseGranted(folder_.path())) GTEST_SKIP() << "this machine grants no write lease on " << folder_.path();
  const std::string log = writeOurs("batch.txt");
  pid_t user = -1;
  atLookForWriting = [&](int fd) {
    if (::fcntl(fd, F_GETLEASE) != F_WRLCK) return false;   // not yet under the lease
    user = ::fork();
    if (user == 0) {
      ::close(fd);   // this process's copy of the descriptor holding the lease
      const int file = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const auto size = static_cast<ssize_t>(kUsersLine.size());
      const bool ok = file >= 0 && ::write(file, kUsersLine.data(), kUsersLine.size()) == size;
      ::_exit(ok ? 0 : 1);
    }
    // Until the user's open waits for this descriptor's lease (the kernel starts breaking it).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::fcntl(fd, F_GETLEASE) == F_WRLCK && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
  };
  std::string error;
  EXPECT_TRUE(emptyBatchLog(log, &error)) << error;
  atLookForWriting = nullptr;
  ASSERT_GT(user, 0) << "no look under a lease";
  int status = 0;
  ASSERT_EQ(::waitpid(user, &status, 0), user);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(log), kUsersLine);
}

}  // namespace
}  // namespace hvxtest
