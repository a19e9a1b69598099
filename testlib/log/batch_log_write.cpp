#include "testlib/log/batch_log_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"
#include "platform/unique_fd.h"

namespace hvxtest::batchlog {
namespace {

using hvx::platform::LeaseAnswer;
using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// What keeps other programs' changes out of the gap between the last look and the write.
enum class Guard {
  kLease,         // a write lease: no other open of the file until it is let go
  kLookOnly,      // nothing: the look comes just before the write
  kWriterHasIt,   // another program has the log open for writing: not written now
};

// Who else has the file `judged` describes open, by a read lease on a descriptor of its own
// (this process must have no descriptor open for writing then): granted, only readers do;
// refused as the conflict it is, a writer does; anything else cannot tell.
LeaseAnswer readLeaseAnswer(const std::string& path, const struct stat& judged) {
  const UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY));
  struct stat now {};
  if (reader.get() < 0 || ::fstat(reader.get(), &now) != 0 || !hvx::platform::sameNode(now, judged))
    return LeaseAnswer::kCannotTell;
  const LeaseAnswer answer = hvx::platform::takeReadLease(reader.get());
  if (answer == LeaseAnswer::kHeld) hvx::platform::releaseLease(reader.get());
  return answer;
}

// The guard a log on a disk of this computer's gets: a write lease on `writer` where one is
// granted. When others have the file open, `writer` is closed so that the read lease can tell
// whether a writer is among them, and opened again when none is known to be (-1 when it cannot).
Guard leaseGuard(UniqueFd& writer, const std::string& path, int access, const struct stat& judged) {
  switch (hvx::platform::takeWriteLease(writer.get())) {
    case LeaseAnswer::kHeld:
      return Guard::kLease;
    case LeaseAnswer::kCannotTell:
      return Guard::kLookOnly;
    case LeaseAnswer::kOthersOpen:
      break;
  }
  writer.reset();
  if (readLeaseAnswer(path, judged) == LeaseAnswer::kOthersOpen) return Guard::kWriterHasIt;
  writer.reset(hvx::platform::openRegularFile(path, access));
  return Guard::kLookOnly;
}

// Runs `write` on `writer` while it still shows `judged`, and sees the log after it.
LastWrite writeIfUnchanged(UniqueFd& writer, const struct stat& judged, Guard guard,
                           const std::function<int(int fd)>& write) {
  LastWrite done;
  struct stat now {};
  if (::fstat(writer.get(), &now) != 0 || !unchangedSince(judged, now)) {
    if (guard == Guard::kLease) hvx::platform::releaseLease(writer.get());
    done.outcome = LastWrite::Outcome::kChanged;
    return done;
  }
  done.error = write(writer.get());
  done.afterSeen = ::fstat(writer.get(), &done.after) == 0;
  done.alone = guard == Guard::kLease;
  // Lets go of the lease before the file: a copy of the descriptor in a child process would
  // otherwise keep it.
  if (guard == Guard::kLease) hvx::platform::releaseLease(writer.get());
  // A network file system may tell a failed write only when the file is closed.
  if (::close(writer.release()) != 0 && done.error == 0) done.error = errno;
  return done;
}

LastWrite refusedWrite(std::string why, bool asBatchLog = true) {
  LastWrite refused;
  refused.outcome = LastWrite::Outcome::kRefused;
  refused.refusal = Refusal{std::move(why), asBatchLog};
  return refused;
}

LastWrite changedWrite() {
  LastWrite changed;
  changed.outcome = LastWrite::Outcome::kChanged;
  return changed;
}

}  // namespace

LastWrite writeJudged(const std::string& path, int access, const JudgedLog& judged,
                      const std::function<int(int fd)>& write) {
  const struct stat& state = judged.state.seen;
  WriterWait wait;
  for (;;) {
    RegularFileFailure failure;
    UniqueFd writer(hvx::platform::openRegularFile(path, access, &failure));
    if (writer.get() < 0) {
      if (isHeldBack(failure) && wait.aMoment()) continue;
      if (isHeldBack(failure)) return refusedWrite(kWriterHoldsIt);
      if (hvx::platform::isNothingThere(failure)) return changedWrite();
      return refusedWrite(hvx::platform::regularFileProblem("it", failure), false);
    }
    const Guard guard = judged.localDisk ? leaseGuard(writer, path, access, state) : Guard::kLookOnly;
    if (guard == Guard::kWriterHasIt && wait.aMoment()) continue;
    if (guard == Guard::kWriterHasIt) return refusedWrite(kWriterHoldsIt);
    if (writer.get() < 0) return changedWrite();   // gone or replaced while the read lease was asked for
    return writeIfUnchanged(writer, state, guard, write);
  }
}

}  // namespace hvxtest::batchlog
