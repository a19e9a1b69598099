#include "testlib/log/batch_log_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "testlib/log/kernel_files.h"

namespace hvxtest::batchlog {
namespace {

using hvx::platform::isNothingThere;
using hvx::platform::LeaseAnswer;
using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// How much of a batch log is read at a time while it is looked at: a log of many runs is
// read whole, but never held whole.
constexpr size_t kPieceBytes = 64 * 1024;
// How far a log may grow while it is read before it counts as changed: a file another program
// keeps writing is refused rather than read for ever.
constexpr off_t kGrowthWhileRead = 1 << 20;

constexpr const char* kNotABatchLog = "it is not a batch log of this program";
constexpr const char* kKernelFile = "it is a file of the kernel (as in /proc or /sys)";
constexpr const char* kSizeNotWhatItHolds = "its size is not what it holds";
constexpr const char* kTheRecord = "it is the program's record of the batch logs it wrote";
constexpr const char* kWriterHoldsIt = "another program has it open for writing";
// How long a program that has the log open for writing (or holds a lease on it) is waited for.
constexpr std::chrono::milliseconds kWriterWait{200};
constexpr std::chrono::milliseconds kWriterRetry{2};

std::string cannotRead(int error) {
  return hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, error});
}

// The batch log this process last knew byte for byte, known by where it is, its size and the
// time of its last change: a run appends line after line, and each line is not preceded by
// reading the whole log again. It is only ever learnt while no other program could change the
// file (a lease held while it was read or written), so it never speaks for bytes this process
// did not read or write itself; any later change by someone else shows in the size or the
// change time, and the log is then read whole. It only spares reading the log to judge its
// form: emptying and the record's entries always go by what is read from the disk.
struct KnownLog {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec changed{};
  BatchLogForm form;   // the log read up to `size`
  LogDigest digest;    // of the same bytes
};

std::mutex knownLogMutex;
KnownLog knownLog;

// The same file, of the same size, with no change since: its change time is the one looked at.
bool unchangedBetween(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool isKnown(const struct stat& info) {
  return knownLog.size == info.st_size && knownLog.device == info.st_dev && knownLog.inode == info.st_ino &&
         knownLog.changed.tv_sec == info.st_ctim.tv_sec && knownLog.changed.tv_nsec == info.st_ctim.tv_nsec;
}



// What looking at an open file found: a refusal, a file that changed while it was read (to be
// looked at again), or a batch log of ours in the state `seen`.
struct Judgement {
  std::optional<std::string> refusal;
  bool changed = false;
  BatchLogForm form;
  LogDigest digest;
  struct stat seen {};
};

// Reads the open file at `fd` to its end, however large it says it is, giving each piece to
// `take` (false: stop, the file is refused as no batch log of ours). `verdict.seen` is its state
// when it did not change while it was read.
template <typename Take>
void readWhole(int fd, const struct stat& before, Judgement& verdict, Take take) {
  std::string piece(kPieceBytes, '\0');
  off_t at = 0;   // the bytes read
  for (;;) {
    if (at > before.st_size + kGrowthWhileRead) {
      verdict.changed = true;
      return;
    }
    ssize_t got;
    do {
      got = ::pread(fd, piece.data(), piece.size(), at);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      verdict.refusal = cannotRead(errno);
      return;
    }
    if (got == 0) break;
    const std::string_view bytes(piece.data(), static_cast<size_t>(got));
    if (!take(bytes)) {
      verdict.refusal = kNotABatchLog;
      return;
    }
    verdict.digest.take(bytes);
    at += got;
  }
  if (::fstat(fd, &verdict.seen) != 0 || !unchangedBetween(before, verdict.seen)) {
    verdict.changed = true;
  } else if (at != verdict.seen.st_size) {
    // Its size is what says it is empty and what counts the bytes a write added: a file whose
    // size is not what it holds cannot be judged by it.
    verdict.refusal = kSizeNotWhatItHolds;
  }
}

// Judges the batch log open at `fd` (a file of the kernel's is refused before): read to its end
// unless it is known and that will do. A log the program wrote is ours even before it holds a
// result line, when it holds just what is known of it or what `proof` shows. What was read is
// kept as known only when `sole` (no other program could change it meanwhile).
Judgement judge(int fd, Judging judging, bool sole, const ProofOfOurs& proof) {
  Judgement verdict;
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    verdict.refusal = cannotRead(errno);
    return verdict;
  }
  std::optional<KnownLog> known;
  {
    const std::lock_guard lock(knownLogMutex);
    if (isKnown(before)) known = knownLog;
  }
  if (known && judging == Judging::kKnownWillDo) {
    verdict.form = known->form;
    verdict.digest = known->digest;
    verdict.seen = before;
    return verdict;
  }
  readWhole(fd, before, verdict, [&](std::string_view bytes) { return verdict.form.take(bytes); });
  if (verdict.refusal || verdict.changed) return verdict;
  const bool asKnown = known && known->digest.value() == verdict.digest.value();
  if (!verdict.form.isOurs() && !asKnown && !proof.proves(verdict.seen, verdict.digest)) {
    verdict.refusal = kNotABatchLog;
  } else if (sole) {
    rememberLog(verdict.seen, asKnown ? known->form : verdict.form, verdict.digest);
  }
  return verdict;
}

// True when another program holds a lease on the file: an open of it would wait.
bool isHeldBack(const RegularFileFailure& failure) {
  return failure.kind == RegularFileFailure::Kind::kCannotOpen &&
         (failure.error == EWOULDBLOCK || failure.error == EAGAIN);
}

// Whoever else has the file `looked` describes open only reads it: a read lease can be had on
// it (nobody has it open for writing). Asked while this process has it open for reading only.
bool onlyReadersHaveIt(const std::string& path, const struct stat& looked) {
  const UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY));
  struct stat now {};
  if (reader.get() < 0 || ::fstat(reader.get(), &now) != 0 || !hvx::platform::sameNode(now, looked)) return false;
  const bool held = hvx::platform::takeReadLease(reader.get()) == LeaseAnswer::kHeld;
  if (held) hvx::platform::releaseLease(reader.get());
  return held;
}

// Waits a moment for a program that has the log open for writing, or holds a lease on it, to let
// go; false once kWriterWait has passed since `since`.
bool waitForWriter(std::chrono::steady_clock::time_point since) {
  if (std::chrono::steady_clock::now() - since > kWriterWait) return false;
  std::this_thread::sleep_for(kWriterRetry);
  return true;
}

}  // namespace

void rememberLog(const struct stat& info, const BatchLogForm& form, const LogDigest& digest) {
  const std::lock_guard lock(knownLogMutex);
  knownLog = KnownLog{info.st_dev, info.st_ino, info.st_size, info.st_ctim, form, digest};
}

int createNewLog(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
}

std::optional<std::string> folderRefusal(const std::string& path) {
  const std::string folder = hvx::platform::folderOf(path);
  const UniqueFd looked(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (looked.get() < 0) {
    if (errno == ENOENT) return "its folder " + folder + " does not exist";
    return "its folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
  }
  if (::faccessat(looked.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return "its folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
  return std::nullopt;
}


void forgetKnownLog() {
  const std::lock_guard lock(knownLogMutex);
  knownLog = KnownLog{};
}

bool OpenBatchLog::close() {
  if (file.get() < 0) return true;
  if (sole) hvx::platform::releaseLease(file.get());
  sole = false;
  return ::close(file.release()) == 0;
}

bool OpenBatchLog::stillAsJudged() const {
  struct stat now {};
  return sole || (::fstat(file.get(), &now) == 0 && unchangedBetween(now, seen));
}

std::optional<Refusal> openBatchLog(const std::string& path, int access, bool create, Judging judging,
                                    OpenBatchLog& log, std::string& createError, const ProofOfOurs& proof) {
  const auto since = std::chrono::steady_clock::now();
  int looks = 0;
  while (looks < kLooks) {
    RegularFileFailure failure;
    UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY, &failure));
    if (reader.get() < 0) {
      if (isHeldBack(failure)) {
        if (waitForWriter(since)) continue;
        return Refusal{kWriterHoldsIt, true};
      }
      if (!isNothingThere(failure)) return Refusal{hvx::platform::regularFileProblem("it", failure)};
      if (!create) return std::nullopt;
      const UniqueFd made(createNewLog(path, O_WRONLY));
      if (made.get() < 0 && errno != EEXIST) {
        createError = "cannot create " + path + ": " + std::strerror(errno);
        return Refusal{};
      }
      ++looks;
      continue;   // looked at like any other file, whoever made it
    }
    const std::optional<bool> kernel = isKernelFile(reader.get());
    if (!kernel || *kernel) return Refusal{kernel ? std::string(kKernelFile) : cannotRead(errno), true};
    struct stat looked {};
    if (::fstat(reader.get(), &looked) != 0) return Refusal{cannotRead(errno), true};
    if (isWrittenLogsFile(looked)) return Refusal{kTheRecord, true};
    reader.reset();   // an open of this process's own would stand in the way of the lease

    OpenBatchLog candidate;   // lets go of its lease however this look ends
    UniqueFd& writer = candidate.file;
    writer.reset(hvx::platform::openRegularFile(path, access, &failure));
    if (writer.get() >= 0) {
      const LeaseAnswer lease = hvx::platform::takeWriteLease(writer.get());
      candidate.sole = lease == LeaseAnswer::kHeld;
      if (lease == LeaseAnswer::kOthersOpen) {
        // Others have it open. Readers only (a "tail -f") must not make a re-write impossible:
        // it goes on without the lease. A writer is waited for a moment.
        writer.reset();
        if (!onlyReadersHaveIt(path, looked)) {
          if (waitForWriter(since)) continue;
          return Refusal{kWriterHoldsIt, true};
        }
        writer.reset(hvx::platform::openRegularFile(path, access, &failure));
      }
    }
    if (writer.get() < 0) {
      if (isHeldBack(failure)) {
        if (waitForWriter(since)) continue;
        return Refusal{kWriterHoldsIt, true};
      }
      if (isNothingThere(failure)) {   // gone meanwhile
        ++looks;
        continue;
      }
      return Refusal{hvx::platform::regularFileProblem("it", failure)};
    }
    // The descriptor written is judged too, and must be the file looked at.
    struct stat opened {};
    if (::fstat(writer.get(), &opened) != 0) return Refusal{cannotRead(errno), true};
    if (!hvx::platform::sameNode(opened, looked)) {
      ++looks;
      continue;
    }
    const std::optional<bool> kernelNow = isKernelFile(writer.get());
    if (!kernelNow || *kernelNow) return Refusal{kernelNow ? std::string(kKernelFile) : cannotRead(errno), true};
    Judgement verdict = judge(writer.get(), judging, candidate.sole, proof);
    if (verdict.refusal) return Refusal{*verdict.refusal, true};
    if (verdict.changed) {
      ++looks;
      continue;
    }
    log.file.reset(writer.release());
    log.sole = std::exchange(candidate.sole, false);
    log.form = verdict.form;
    log.digest = verdict.digest;
    log.seen = verdict.seen;
    return std::nullopt;
  }
  return Refusal{kKeptChanging, true};
}

std::optional<ReadBack> readBack(const std::string& path) {
  const auto since = std::chrono::steady_clock::now();
  for (int look = 0; look < kLooks;) {
    RegularFileFailure failure;
    const UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY, &failure));
    if (reader.get() < 0) {
      if (isHeldBack(failure) && waitForWriter(since)) continue;
      return std::nullopt;
    }
    if (hvx::platform::takeReadLease(reader.get()) == LeaseAnswer::kOthersOpen && waitForWriter(since)) continue;
    Judgement verdict;
    struct stat before {};
    if (::fstat(reader.get(), &before) != 0) return std::nullopt;
    readWhole(reader.get(), before, verdict, [](std::string_view) { return true; });
    hvx::platform::releaseLease(reader.get());
    if (verdict.refusal) return std::nullopt;
    if (!verdict.changed) return ReadBack{verdict.seen, verdict.digest};
    ++look;
  }
  return std::nullopt;
}

}  // namespace hvxtest::batchlog
