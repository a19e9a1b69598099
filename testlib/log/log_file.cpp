#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/kernel_files.h"
#include "testlib/log/written_logs.h"

namespace hvxtest {
namespace {

using hvx::platform::isNothingThere;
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

// The batch log this process last found in a form of ours, or left so, known by where it is,
// its size and the time of its last change: a run appends line after line, and each line is
// not preceded by reading the whole log again. Any change made by someone else shows in the
// size or the change time, and the log is then read whole. A log known here was written by
// this process, so it is ours even before it holds a result line.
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
  knownLog = KnownLog{info.st_dev, info.st_ino, info.st_size, info.st_ctim, form, digest};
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

// Judges the file open for reading at `fd`: a file of the kernel is refused before it is
// read; any other is read to its end, however large it says it is.
Judgement judge(int fd) {
  Judgement verdict;
  const std::optional<bool> kernel = isKernelFile(fd);
  if (!kernel || *kernel) {
    verdict.refusal = kernel ? std::string(kKernelFile) : cannotRead(errno);
    return verdict;
  }
  const std::lock_guard lock(knownLogMutex);
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    verdict.refusal = cannotRead(errno);
    return verdict;
  }
  if (isKnown(before)) {
    verdict.form = knownLog.form;
    verdict.digest = knownLog.digest;
    verdict.seen = before;
    return verdict;
  }
  std::string piece(kPieceBytes, '\0');
  off_t at = 0;   // the bytes read
  for (;;) {
    if (at > before.st_size + kGrowthWhileRead) {
      verdict.changed = true;
      return verdict;
    }
    ssize_t got;
    do {
      got = ::pread(fd, piece.data(), piece.size(), at);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      verdict.refusal = cannotRead(errno);
      return verdict;
    }
    if (got == 0) break;
    const std::string_view bytes(piece.data(), static_cast<size_t>(got));
    if (!verdict.form.take(bytes)) {
      verdict.refusal = kNotABatchLog;
      return verdict;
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
  } else if (!verdict.form.isOurs()) {
    verdict.refusal = kNotABatchLog;
  } else {
    remember(verdict.seen, verdict.form, verdict.digest);
  }
  return verdict;
}

// A batch log opened for writing: the form and digest of what it holds and the state it was
// judged in.
struct OpenBatchLog {
  UniqueFd file{-1};
  BatchLogForm form;
  LogDigest digest;
  struct stat seen {};

  WrittenLogState state() const { return writtenLogState(seen, digest); }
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

// The batch log at `path` opened with `access` (O_RDWR, with O_APPEND when wanted) under the
// rule of log_file.h: opened for reading and judged first, then opened for writing only when
// it is ours and still holds exactly what was judged, so nothing written meanwhile by another
// program is emptied or written over unseen. A missing file is created when `create` is set;
// otherwise `log.file` stays closed. The refusal, or `createError` when a file cannot be made.
std::optional<Refusal> openBatchLog(const std::string& path, int access, bool create, OpenBatchLog& log,
                                    std::string& createError) {
  for (int look = 0; look < kLooks; ++look) {
    RegularFileFailure failure;
    const UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY, &failure));
    if (reader.get() < 0) {
      if (!isNothingThere(failure)) return Refusal{hvx::platform::regularFileProblem("it", failure)};
      if (!create) return std::nullopt;
      const UniqueFd made(createNew(path, O_WRONLY));
      if (made.get() < 0 && errno != EEXIST) {
        createError = "cannot create " + path + ": " + std::strerror(errno);
        return Refusal{};
      }
      continue;   // looked at like any other file, whoever made it
    }
    Judgement verdict = judge(reader.get());
    if (verdict.refusal) return Refusal{*verdict.refusal, true};
    if (verdict.changed) continue;
    if (isWrittenLogsFile(verdict.seen)) return Refusal{kTheRecord, true};
    UniqueFd writer(hvx::platform::openRegularFile(path, access, &failure));
    if (writer.get() < 0) {
      if (isNothingThere(failure)) continue;   // gone meanwhile
      return Refusal{hvx::platform::regularFileProblem("it", failure)};
    }
    // The descriptor written is judged too, and must still be the file in the state judged.
    const std::optional<bool> kernel = isKernelFile(writer.get());
    if (!kernel || *kernel) return Refusal{kernel ? std::string(kKernelFile) : cannotRead(errno), true};
    struct stat now {};
    if (::fstat(writer.get(), &now) != 0) return Refusal{cannotRead(errno), true};
    if (!sameState(now, verdict.seen)) continue;
    log.file.reset(writer.release());
    log.form = verdict.form;
    log.digest = verdict.digest;
    log.seen = now;
    return std::nullopt;
  }
  return Refusal{kKeptChanging, true};
}

// After `bytes` were written, in whole or in part, to the open log: the state it was left in
// when it holds what was judged and what of `bytes` reached it, in the form (a text cut short
// included); nullopt when something else changed it meanwhile. The log stays known in the
// first case and is forgotten otherwise, so the next line reads it whole.
std::optional<WrittenLogState> noteWritten(const OpenBatchLog& log, std::string_view bytes) {
  const std::lock_guard lock(knownLogMutex);
  const off_t before = log.seen.st_size;
  struct stat after {};
  if (::fstat(log.file.get(), &after) != 0 || after.st_size < before ||
      after.st_size > before + static_cast<off_t>(bytes.size())) {
    knownLog = KnownLog{};
    return std::nullopt;
  }
  const std::string_view reached = bytes.substr(0, static_cast<size_t>(after.st_size - before));
  BatchLogForm form = log.form;
  LogDigest digest = log.digest;
  form.take(reached);
  digest.take(reached);
  if (!form.ending()) {
    knownLog = KnownLog{};
    return std::nullopt;
  }
  remember(after, form, digest);
  return writtenLogState(after, digest);
}

std::optional<WrittenLogState> noteEmptied(int fd) {
  const std::lock_guard lock(knownLogMutex);
  struct stat after {};
  if (::fstat(fd, &after) != 0 || after.st_size != 0) {
    knownLog = KnownLog{};
    return std::nullopt;
  }
  remember(after, BatchLogForm{}, LogDigest{});
  return writtenLogState(after, LogDigest{});
}

// The record after a write to the log that held `before`: the log's new state is noted when
// everything in it is the program's (it was empty, or its entry showed it as it was) and the
// write is accounted for; otherwise what it holds is not vouched for, and its entry goes. The
// record's own failures are no failure of the log: a log the record does not show is refused
// for re-write, and told then.
void recordWrite(WrittenLogs& record, const std::string& path, const OpenBatchLog& before,
                 const std::optional<WrittenLogState>& after) {
  const bool provenBefore = before.seen.st_size == 0 || !record.rewriteRefusal(before.state());
  if (provenBefore && after) {
    record.note(path, *after);
  } else {
    record.forget(before.seen.st_dev, before.seen.st_ino);
  }
  const int writeError = errno;
  record.commit();
  errno = writeError;
}

bool failWith(const std::string& path, std::string failure, std::string* error) {
  if (failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

}  // namespace

bool appendLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::string failure;
  UniqueFd file(openLogFile(path, O_WRONLY | O_APPEND, failure));
  if (file.get() >= 0 && hvx::platform::writeAll(file.get(), text + "\r\n") && ::close(file.release()) == 0) return true;
  return failWith(path, file.get() >= 0 ? std::string() : failure, error);
}

std::optional<BatchLogRefusal> batchLogRefusal(const std::string& name, BatchLogUse use) {
  const std::string path = wholePath(name);
  OpenBatchLog log;
  std::string unused;
  if (const auto refusal = openBatchLog(path, O_RDWR, false, log, unused)) return BatchLogRefusal{refusal->why};
  if (log.file.get() < 0) {   // nothing there yet
    if (std::optional<std::string> why = folderRefusal(path)) return BatchLogRefusal{std::move(*why)};
    return std::nullopt;
  }
  if (use == BatchLogUse::kRewrite && log.seen.st_size > 0) {
    if (std::optional<std::string> why = WrittenLogs(WrittenLogs::Access::kRead).rewriteRefusal(log.state()))
      return BatchLogRefusal{std::move(*why), true};
  }
  return std::nullopt;
}

bool appendBatchLogLine(const std::string& name, const std::string& text, std::string* error) {
  const std::string path = wholePath(name);
  OpenBatchLog log;
  std::string createError;
  if (const auto refusal = openBatchLog(path, O_RDWR | O_APPEND, true, log, createError))
    return failWith(path, createError.empty() ? refusal->error(path) : createError, error);
  // Held from before the write to after its entry, so no other program's change of the record
  // falls between.
  WrittenLogs record(WrittenLogs::Access::kChange);
  // A last text a full disk cut short first gets the line ends it lacks.
  const std::string bytes = log.form.ending().value_or("") + text + "\r\n";
  const bool written = hvx::platform::writeAll(log.file.get(), bytes);
  const int writeError = errno;
  recordWrite(record, path, log, noteWritten(log, bytes));
  errno = writeError;
  if (written && ::close(log.file.release()) == 0) return true;
  return failWith(path, {}, error);
}

bool emptyBatchLog(const std::string& name, std::string* error) {
  const std::string path = wholePath(name);
  OpenBatchLog log;
  std::string createError;
  if (const auto refusal = openBatchLog(path, O_RDWR, true, log, createError))
    return failWith(path, createError.empty() ? refusal->error(path) : createError, error);
  WrittenLogs record(WrittenLogs::Access::kChange);
  // Emptying loses what the log holds: only what the record shows the program wrote, as it
  // left it, may go.
  if (log.seen.st_size > 0) {
    if (const std::optional<std::string> why = record.rewriteRefusal(log.state()))
      return failWith(path, rewriteError(path, *why), error);
  }
  if (::ftruncate(log.file.get(), 0) != 0) return failWith(path, {}, error);
  recordWrite(record, path, log, noteEmptied(log.file.get()));
  if (::close(log.file.release()) == 0) return true;
  return failWith(path, {}, error);
}

}  // namespace hvxtest
