#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/kernel_files.h"
#include "testlib/log/written_logs.h"

namespace hvxtest {
namespace {

using hvx::platform::isNothingThere;
using hvx::platform::LeaseAnswer;
using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// How much of a batch log is read at a time while it is looked at: a log of many runs is
// read whole, but never held whole.
constexpr size_t kPieceBytes = 64 * 1024;
// How far a log may grow while it is read before it counts as changed, and how often it is
// looked at again when it changed: a file another program keeps writing is refused rather
// than read for ever.
constexpr off_t kGrowthWhileRead = 1 << 20;
constexpr int kLooks = 4;

constexpr const char* kNotABatchLog = "it is not a batch log of this program";
constexpr const char* kKernelFile = "it is a file of the kernel (as in /proc or /sys)";
constexpr const char* kKeptChanging = "it kept changing while it was read";
constexpr const char* kSizeNotWhatItHolds = "its size is not what it holds";
constexpr const char* kTheRecord = "it is the program's record of the batch logs it wrote";
constexpr const char* kWriterHoldsIt = "another program has it open for writing";
// How long a program that has the log open for writing (or holds a lease on it) is waited for.
constexpr std::chrono::milliseconds kWriterWait{200};
constexpr std::chrono::milliseconds kWriterRetry{2};

// The log's name as every message gives it and the record keeps it: a name without a leading
// "/" is taken from the working folder, and said with that folder, so the user sees which
// folder was meant.
std::string wholePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return failed ? path : whole.string();
}

std::string cannotRead(int error) {
  return hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, error});
}

// Makes a new, empty file of our own at `path`: never through a link, never over a file that
// appeared meanwhile. -1 with errno otherwise (EEXIST when something is there now).
int createNew(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
}

// The log at `path` opened with `access` (O_WRONLY or O_RDWR, O_APPEND when wanted): the
// regular file there, or a new one when nothing is there; -1 with the error text otherwise.
int openLogFile(const std::string& path, int access, std::string& error) {
  RegularFileFailure failure;
  int fd = hvx::platform::openRegularFile(path, access, &failure);
  if (fd >= 0) return fd;
  if (isNothingThere(failure)) {
    fd = createNew(path, access);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return -1;
    }
    fd = hvx::platform::openRegularFile(path, access, &failure);   // it appeared meanwhile
    if (fd >= 0) return fd;
  }
  error = "cannot use " + path + ": " + hvx::platform::regularFileProblem("it", failure);
  return -1;
}

// Why nothing can be created at `path` because of its folder; nullopt when a file can be.
std::optional<std::string> folderRefusal(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const UniqueFd looked(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (looked.get() < 0) {
    if (errno == ENOENT) return "its folder " + folder + " does not exist";
    return "its folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
  }
  if (::faccessat(looked.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return "its folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
  return std::nullopt;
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

bool sameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool isKnown(const struct stat& info) {
  return knownLog.size == info.st_size && knownLog.device == info.st_dev && knownLog.inode == info.st_ino &&
         knownLog.changed.tv_sec == info.st_ctim.tv_sec && knownLog.changed.tv_nsec == info.st_ctim.tv_nsec;
}

void remember(const struct stat& info, const BatchLogForm& form, const LogDigest& digest) {
  const std::lock_guard lock(knownLogMutex);
  knownLog = KnownLog{info.st_dev, info.st_ino, info.st_size, info.st_ctim, form, digest};
}

void forgetKnownLog() {
  const std::lock_guard lock(knownLogMutex);
  knownLog = KnownLog{};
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
  if (::fstat(fd, &verdict.seen) != 0 || !sameState(before, verdict.seen)) {
    verdict.changed = true;
  } else if (at != verdict.seen.st_size) {
    // Its size is what says it is empty and what counts the bytes a write added: a file whose
    // size is not what it holds cannot be judged by it.
    verdict.refusal = kSizeNotWhatItHolds;
  }
}

// How a log is judged: by what this process knows of it when that still holds (enough to add
// a line), or read whole (what decides an emptying).
enum class Judging { kKnownWillDo, kReadWhole };

// What shows a log to be the program's besides its form (a log of only comments is in the form,
// but holds no result line yet): what its run expects it to hold (what it held when the run
// began, judged ours then, and what the run wrote since), or the record's entry for it.
struct ProofOfOurs {
  std::optional<std::pair<off_t, uint64_t>> runsBytes;   // size and digest
  const WrittenLogs* record = nullptr;

  bool proves(const struct stat& seen, const LogDigest& digest) const {
    if (runsBytes && runsBytes->first == seen.st_size && runsBytes->second == digest.value()) return true;
    return seen.st_size > 0 && record && !record->rewriteRefusal(writtenLogState(seen, digest));
  }
};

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
    remember(verdict.seen, asKnown ? known->form : verdict.form, verdict.digest);
  }
  return verdict;
}

// A batch log opened for writing: the form and digest of what it holds and the state it was
// judged in. `sole` while it holds a write lease: no other open of the file exists, and any
// other waits until the log is closed.
struct OpenBatchLog {
  UniqueFd file{-1};
  bool sole = false;
  BatchLogForm form;
  LogDigest digest;
  struct stat seen {};

  OpenBatchLog() = default;
  ~OpenBatchLog() { close(); }
  OpenBatchLog(const OpenBatchLog&) = delete;
  OpenBatchLog& operator=(const OpenBatchLog&) = delete;

  WrittenLogState state() const { return writtenLogState(seen, digest); }
  // Lets go of the lease, then of the file: other programs' opens go on. Closing alone would
  // keep the lease while a copy of the descriptor lives on in a child process.
  bool close() {
    if (file.get() < 0) return true;
    if (sole) hvx::platform::releaseLease(file.get());
    sole = false;
    return ::close(file.release()) == 0;
  }
  // Without a lease, the look just before the write: still the state judged.
  bool stillAsJudged() const {
    struct stat now {};
    return sole || (::fstat(file.get(), &now) == 0 && sameState(now, seen));
  }
};

// Why the batch log at `path` cannot be used, and how an error names it: as a file, or, for
// what it is or holds, as the batch log.
struct Refusal {
  std::string why;
  bool asBatchLog = false;
  std::string error(const std::string& path) const {
    return "cannot use " + path + (asBatchLog ? " as the batch log: " : ": ") + why;
  }
};

std::string rewriteError(const std::string& path, const std::string& why) {
  return "cannot re-write " + path + ": " + why;
}

// True when another program holds a lease on the file: an open of it would wait.
bool isHeldBack(const RegularFileFailure& failure) {
  return failure.kind == RegularFileFailure::Kind::kCannotOpen && (failure.error == EWOULDBLOCK || failure.error == EAGAIN);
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

// The batch log at `path` opened with `access` (O_RDWR, with O_APPEND when wanted) under the
// rule of log_file.h: looked at on a descriptor opened for reading (a file of the kernel's and
// the record are refused before any open for writing), then opened for writing, and judged on
// that descriptor, under a write lease where one can be had. A missing file is created when
// `create` is set; otherwise `log.file` stays closed. The refusal, or `createError` when a file
// cannot be made.
std::optional<Refusal> openBatchLog(const std::string& path, int access, bool create, Judging judging,
                                    OpenBatchLog& log, std::string& createError, const ProofOfOurs& proof = {}) {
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
      const UniqueFd made(createNew(path, O_WRONLY));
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

// What a run's log holds at its end, read back from the disk: its state and the digest of its
// bytes; nullopt when it is gone or cannot be read whole in one state. It is read under a read
// lease where one can be had, so that no program writes it while it is read.
struct ReadBack {
  struct stat seen {};
  LogDigest digest;
};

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

bool failWith(const std::string& path, std::string failure, std::string* error) {
  if (failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

BatchLogRefusal refused(const std::string& path, const Refusal& refusal) {
  return BatchLogRefusal{refusal.why, false, refusal.error(path)};
}

}  // namespace

BatchLogRun::~BatchLogRun() { end(); }

std::optional<BatchLogRefusal> BatchLogRun::begin(const std::string& name, BatchLogUse use) {
  end();
  path_ = wholePath(name);
  vouched_ = false;
  expectedSize_ = 0;
  expected_ = LogDigest{};
  device_ = 0;
  inode_ = 0;
  const bool rewrite = use == BatchLogUse::kRewrite;
  // The lock first, then the look that decides: what changes while the lock is waited for is seen.
  WrittenLogs record(WrittenLogs::Access::kChange);
  if (rewrite && record.lockRefusal()) {
    return BatchLogRefusal{*record.lockRefusal(), true, rewriteError(path_, *record.lockRefusal())};
  }
  for (int look = 0;; ++look) {
    if (look == kLooks) return refused(path_, Refusal{kKeptChanging, true});
    OpenBatchLog log;
    std::string createError;
    if (const auto refusal = openBatchLog(path_, O_RDWR, false, Judging::kReadWhole, log, createError,
                                          ProofOfOurs{std::nullopt, &record}))
      return refused(path_, *refusal);
    if (log.file.get() < 0) {   // nothing there yet: a new file, where its folder takes one
      if (std::optional<std::string> why = folderRefusal(path_)) return refused(path_, Refusal{std::move(*why)});
      if (!rewrite) {
        vouched_ = true;   // everything it will hold is the run's; its first line makes it
        break;
      }
      if (const auto refusal = openBatchLog(path_, O_RDWR, true, Judging::kReadWhole, log, createError)) {
        if (!createError.empty()) return BatchLogRefusal{createError, false, createError};
        return refused(path_, *refusal);
      }
    }
    device_ = log.seen.st_dev;
    inode_ = log.seen.st_ino;
    if (!rewrite) {
      expectedSize_ = log.seen.st_size;
      expected_ = log.digest;
      log.close();   // lets go of the lease before the record is written
      vouched_ = log.seen.st_size == 0 || (!record.lockRefusal() && !record.rewriteRefusal(log.state()));
      if (!vouched_) record.forget(device_, inode_);
      break;
    }
    // Emptying loses what the log holds: only what the record shows the program wrote, as it
    // left it, may go.
    if (log.seen.st_size > 0) {
      if (const std::optional<std::string> why = record.rewriteRefusal(log.state()))
        return BatchLogRefusal{*why, true, rewriteError(path_, *why)};
    }
    if (!log.stillAsJudged()) continue;
    if (::ftruncate(log.file.get(), 0) != 0) {
      const int why = errno;
      return BatchLogRefusal{std::strerror(why), false, "cannot write " + path_ + ": " + std::strerror(why)};
    }
    struct stat after {};
    vouched_ = ::fstat(log.file.get(), &after) == 0 && after.st_size == 0;
    if (vouched_ && log.sole) {
      remember(after, BatchLogForm{}, LogDigest{});
    } else {
      forgetKnownLog();
    }
    log.close();
    if (vouched_) {
      record.note(path_, writtenLogState(after, LogDigest{}));
    } else {
      record.forget(device_, inode_);
    }
    break;
  }
  record.commit();
  begun_ = true;
  return std::nullopt;
}

bool BatchLogRun::line(const std::string& text, std::string* error) {
  if (!begun_) return failWith(path_, "cannot write the batch log: no run of it has begun", error);
  for (int look = 0; look < kLooks; ++look) {
    OpenBatchLog log;
    std::string createError;
    const ProofOfOurs runs{std::pair(expectedSize_, expected_.value()), nullptr};
    if (const auto refusal =
            openBatchLog(path_, O_RDWR | O_APPEND, true, Judging::kKnownWillDo, log, createError, runs))
      return failWith(path_, createError.empty() ? refusal->error(path_) : createError, error);
    // A last text a full disk cut short first gets the line ends it lacks.
    const std::string bytes = log.form.ending().value_or("") + text + "\r\n";
    if (!log.stillAsJudged()) continue;
    const bool written = hvx::platform::writeAll(log.file.get(), bytes);
    const int writeError = errno;
    struct stat after {};
    const bool seen = ::fstat(log.file.get(), &after) == 0;
    const off_t grew = seen ? after.st_size - log.seen.st_size : 0;
    const size_t reached = static_cast<size_t>(std::clamp<off_t>(grew, 0, static_cast<off_t>(bytes.size())));
    // What the run wrote, whatever else the log holds by now: its end compares the two.
    expected_.take(std::string_view(bytes).substr(0, reached));
    expectedSize_ += static_cast<off_t>(reached);
    device_ = log.seen.st_dev;
    inode_ = log.seen.st_ino;
    if (log.sole && seen && grew == static_cast<off_t>(reached)) {
      BatchLogForm form = log.form;
      LogDigest digest = log.digest;
      form.take(std::string_view(bytes).substr(0, reached));
      digest.take(std::string_view(bytes).substr(0, reached));
      remember(after, form, digest);
    } else {
      forgetKnownLog();
    }
    errno = writeError;
    if (written && log.close()) return true;
    return failWith(path_, {}, error);
  }
  return failWith(path_, Refusal{kKeptChanging, true}.error(path_), error);
}

void BatchLogRun::end() {
  if (!begun_) return;
  begun_ = false;
  WrittenLogs record(WrittenLogs::Access::kChange);
  if (record.lockRefusal()) return;   // its entry, if any, no longer shows the log: refused later
  const std::optional<ReadBack> back = readBack(path_);
  if (back && vouched_ && back->seen.st_size == expectedSize_ && back->digest.value() == expected_.value()) {
    record.note(path_, writtenLogState(back->seen, back->digest));
  } else {
    if (back) record.forget(back->seen.st_dev, back->seen.st_ino);
    if (device_ != 0 || inode_ != 0) record.forget(device_, inode_);
  }
  record.commit();
}

bool appendLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::string failure;
  UniqueFd file(openLogFile(path, O_WRONLY | O_APPEND, failure));
  if (file.get() >= 0 && hvx::platform::writeAll(file.get(), text + "\r\n") && ::close(file.release()) == 0) return true;
  return failWith(path, file.get() >= 0 ? std::string() : failure, error);
}

std::optional<BatchLogRefusal> batchLogRefusal(const std::string& name, BatchLogUse use) {
  const std::string path = wholePath(name);
  const WrittenLogs record(WrittenLogs::Access::kRead);
  OpenBatchLog log;
  std::string unused;
  if (const auto refusal = openBatchLog(path, O_RDWR, false, Judging::kKnownWillDo, log, unused,
                                        ProofOfOurs{std::nullopt, &record}))
    return refused(path, *refusal);
  if (log.file.get() < 0) {   // nothing there yet
    if (std::optional<std::string> why = folderRefusal(path)) return refused(path, Refusal{std::move(*why)});
    return std::nullopt;
  }
  if (use == BatchLogUse::kRewrite && log.seen.st_size > 0) {
    log.close();
    if (std::optional<std::string> why = record.rewriteRefusal(log.state()))
      return BatchLogRefusal{*why, true, rewriteError(path, *why)};
  }
  return std::nullopt;
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kAppend)) return failWith(path, refusal->error, error);
  return run.line(text, error);
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kRewrite)) return failWith(path, refusal->error, error);
  return true;
}

}  // namespace hvxtest
