#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/kernel_files.h"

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

void remember(const struct stat& info, const BatchLogForm& form) {
  knownLog = KnownLog{info.st_dev, info.st_ino, info.st_size, info.st_ctim, form};
}

// What looking at an open file found: a refusal, a file that changed while it was read (to be
// looked at again), or a batch log of ours in the state `seen`.
struct Judgement {
  std::optional<std::string> refusal;
  bool changed = false;
  BatchLogForm form;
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
    verdict.seen = before;
    return verdict;
  }
  std::string piece(kPieceBytes, '\0');
  for (off_t at = 0;;) {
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
    if (!verdict.form.take(std::string_view(piece.data(), static_cast<size_t>(got)))) {
      verdict.refusal = kNotABatchLog;
      return verdict;
    }
    at += got;
  }
  if (::fstat(fd, &verdict.seen) != 0 || !sameState(before, verdict.seen)) {
    verdict.changed = true;
  } else if (!verdict.form.isOurs()) {
    verdict.refusal = kNotABatchLog;
  } else {
    remember(verdict.seen, verdict.form);
  }
  return verdict;
}

// A batch log opened for writing: the form of what it holds and the state it was judged in.
struct OpenBatchLog {
  UniqueFd file{-1};
  BatchLogForm form;
  struct stat seen {};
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
    log.seen = now;
    return std::nullopt;
  }
  return Refusal{kKeptChanging, true};
}

// After `bytes` were written, in whole or in part, to the open log: still known when nothing
// else changed it and what reached the file keeps the form (a text cut short included); the
// log is forgotten otherwise, so the next line reads it whole.
void noteWritten(int fd, const struct stat& before, std::string_view bytes) {
  const std::lock_guard lock(knownLogMutex);
  struct stat after {};
  if (!isKnown(before) || ::fstat(fd, &after) != 0 || after.st_size < before.st_size ||
      after.st_size > before.st_size + static_cast<off_t>(bytes.size())) {
    knownLog = KnownLog{};
    return;
  }
  BatchLogForm form = knownLog.form;
  form.take(bytes.substr(0, static_cast<size_t>(after.st_size - before.st_size)));
  if (form.ending()) {
    remember(after, form);
  } else {
    knownLog = KnownLog{};
  }
}

void noteEmptied(int fd) {
  const std::lock_guard lock(knownLogMutex);
  struct stat after {};
  if (::fstat(fd, &after) == 0 && after.st_size == 0) {
    remember(after, BatchLogForm{});
  } else {
    knownLog = KnownLog{};
  }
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

std::optional<std::string> batchLogRefusal(const std::string& path) {
  OpenBatchLog log;
  std::string unused;
  if (const auto refusal = openBatchLog(path, O_RDWR, false, log, unused)) return refusal->why;
  if (log.file.get() < 0) return folderRefusal(path);   // nothing there yet
  return std::nullopt;
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  OpenBatchLog log;
  std::string createError;
  if (const auto refusal = openBatchLog(path, O_RDWR | O_APPEND, true, log, createError))
    return failWith(path, createError.empty() ? refusal->error(path) : createError, error);
  // A last text a full disk cut short first gets the line ends it lacks.
  const std::string bytes = log.form.ending().value_or("") + text + "\r\n";
  const bool written = hvx::platform::writeAll(log.file.get(), bytes);
  const int writeError = errno;
  noteWritten(log.file.get(), log.seen, bytes);
  errno = writeError;
  if (written && ::close(log.file.release()) == 0) return true;
  return failWith(path, {}, error);
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  OpenBatchLog log;
  std::string createError;
  if (const auto refusal = openBatchLog(path, O_RDWR, true, log, createError))
    return failWith(path, createError.empty() ? refusal->error(path) : createError, error);
  if (::ftruncate(log.file.get(), 0) == 0) {
    noteEmptied(log.file.get());
    if (::close(log.file.release()) == 0) return true;
  }
  return failWith(path, {}, error);
}

}  // namespace hvxtest
