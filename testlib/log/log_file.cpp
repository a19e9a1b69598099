#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"

namespace hvxtest {
namespace {

using hvx::platform::isNothingThere;
using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// How much of a batch log is read at a time while it is looked at: a log of many runs is
// read whole, but never held whole.
constexpr size_t kPieceBytes = 64 * 1024;

constexpr const char* kNotABatchLog = "it is not a batch log of this program";

// The log at `path` opened with `access` (O_WRONLY or O_RDWR, O_APPEND when wanted): the
// regular file there, or a new one when nothing is there; -1 with the error text otherwise.
int openLogFile(const std::string& path, int access, std::string& error) {
  RegularFileFailure failure;
  int fd = hvx::platform::openRegularFile(path, access, &failure);
  if (fd >= 0) return fd;
  if (isNothingThere(failure)) {
    // A new file of our own: never through a link, never over one that appeared meanwhile.
    fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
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

// The batch log this process last found in a form of ours, or left so, known by where it is,
// its size and the time of its last change: a run appends line after line, and each line is
// not preceded by reading the whole log again. Any change made by someone else shows in the
// size or the change time, and the log is then read whole.
struct KnownLog {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec changed{};
  BatchLogForm form;   // the log read up to `size`
};

std::mutex knownLogMutex;
KnownLog knownLog;

bool isKnown(const struct stat& info) {
  return knownLog.size == info.st_size && knownLog.device == info.st_dev && knownLog.inode == info.st_ino &&
         knownLog.changed.tv_sec == info.st_ctim.tv_sec && knownLog.changed.tv_nsec == info.st_ctim.tv_nsec;
}

void remember(const struct stat& info, const BatchLogForm& form) {
  knownLog = KnownLog{info.st_dev, info.st_ino, info.st_size, info.st_ctim, form};
}

// Why the open file is no batch log of ours; nullopt when it is one (and it is then known).
// Read piece by piece up to the size it had when looked at, so a file that grows meanwhile
// cannot keep the reading going.
std::optional<std::string> notABatchLog(int fd) {
  const std::lock_guard lock(knownLogMutex);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, errno});
  if (isKnown(info)) return std::nullopt;
  BatchLogForm form;
  std::string piece(kPieceBytes, '\0');
  off_t at = 0;
  while (at < info.st_size) {
    const size_t wanted = std::min(piece.size(), static_cast<size_t>(info.st_size - at));
    ssize_t got;
    do {
      got = ::pread(fd, piece.data(), wanted, at);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, errno});
    if (got == 0) break;   // it shrank meanwhile: what was read is all there is
    if (!form.take(std::string_view(piece.data(), static_cast<size_t>(got)))) return std::string(kNotABatchLog);
    at += got;
  }
  if (!form.complete()) return std::string(kNotABatchLog);
  if (at == info.st_size) remember(info, form);
  return std::nullopt;
}

// After `text` was appended to the open log: still known when nothing else changed it and the
// text kept its form; forgotten otherwise, so the next line reads it whole.
void noteAppended(int fd, const struct stat& before, const std::string& text) {
  const std::lock_guard lock(knownLogMutex);
  struct stat after {};
  if (!isKnown(before) || ::fstat(fd, &after) != 0 ||
      after.st_size != before.st_size + static_cast<off_t>(text.size())) {
    knownLog = KnownLog{};
    return;
  }
  BatchLogForm form = knownLog.form;
  form.take(text);
  if (form.complete()) {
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

// The batch log at `path` opened for writing under the rule (created when missing); -1 with
// the error text otherwise.
int openBatchLog(const std::string& path, int access, std::string& error) {
  UniqueFd file(openLogFile(path, access | O_RDWR, error));
  if (file.get() < 0) return -1;
  if (auto refusal = notABatchLog(file.get())) {   // a new file is empty: a batch log of ours
    error = "cannot use " + path + " as the batch log: " + *refusal;
    return -1;
  }
  return file.release();
}

}  // namespace

bool appendLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::string failure;
  UniqueFd file(openLogFile(path, O_WRONLY | O_APPEND, failure));
  if (file.get() >= 0 && hvx::platform::writeAll(file.get(), text + "\r\n") && ::close(file.release()) == 0) return true;
  if (file.get() >= 0 || failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

std::optional<std::string> batchLogRefusal(const std::string& path) {
  RegularFileFailure failure;
  const UniqueFd file(hvx::platform::openRegularFile(path, O_RDWR, &failure));
  if (file.get() >= 0) return notABatchLog(file.get());
  if (isNothingThere(failure)) return std::nullopt;
  return hvx::platform::regularFileProblem("it", failure);
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::string failure;
  UniqueFd file(openBatchLog(path, O_APPEND, failure));
  struct stat before {};
  const std::string line = text + "\r\n";
  if (file.get() >= 0 && ::fstat(file.get(), &before) == 0 && hvx::platform::writeAll(file.get(), line)) {
    noteAppended(file.get(), before, line);
    if (::close(file.release()) == 0) return true;
  }
  if (file.get() >= 0 || failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  std::string failure;
  UniqueFd file(openBatchLog(path, 0, failure));
  if (file.get() >= 0 && ::ftruncate(file.get(), 0) == 0) {
    noteEmptied(file.get());
    if (::close(file.release()) == 0) return true;
  }
  if (file.get() >= 0 || failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

}  // namespace hvxtest
