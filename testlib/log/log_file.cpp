#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/log_lines.h"

namespace hvxtest {
namespace {

using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// How much of an existing batch log is read to know it: its first lines are short.
constexpr size_t kLookedAtBytes = 4096;

std::string reasonOf(const RegularFileFailure& failure) {
  if (failure.kind == RegularFileFailure::Kind::kNotRegular) return "it is not a regular file";
  return std::strerror(failure.error);
}

// The log at `path` opened with `access` (O_WRONLY or O_RDWR, O_APPEND when wanted): the
// regular file there, or a new one when nothing is there (`created` is then set); -1 with the
// reason otherwise.
int openLogFile(const std::string& path, int access, bool& created, std::string& why) {
  created = false;
  RegularFileFailure failure;
  int fd = hvx::platform::openRegularFile(path, access, &failure);
  if (fd >= 0) return fd;
  if (failure.kind == RegularFileFailure::Kind::kCannotOpen && failure.error == ENOENT) {
    // A new file of our own: never through a link, never over one that appeared meanwhile.
    fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) {
      why = std::strerror(errno);
      return -1;
    }
    fd = hvx::platform::openRegularFile(path, access, &failure);   // it appeared meanwhile
    if (fd >= 0) return fd;
  }
  why = reasonOf(failure);
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "HH:MM:SS   HH:MM:SS", the end of a result line.
bool isStampPair(std::string_view text) {
  static constexpr std::string_view kShape = "00:00:00   00:00:00";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0' ? !isDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return true;
}

// "  " + name in 45 characters + result in 10 + the two stamps.
bool isResultLine(std::string_view line) {
  constexpr size_t kStamps = 19;
  return line.substr(0, 2) == "  " && line.size() >= kStamps &&
         utf8Length(std::string(line)) == 2 + kLogNameWidth + kLogResultWidth + kStamps &&
         isStampPair(line.substr(line.size() - kStamps));
}

bool isCommentStart(std::string_view line) {
  return line.substr(0, kLogCommentIndent) == std::string(kLogCommentIndent, ' ') &&
         utf8Length(std::string(line)) <= kLogCommentLineLength;
}

constexpr const char* kNotABatchLog = "it is not a batch log of this program";

// Why the open file is no batch log of ours; nullopt when it is one.
std::optional<std::string> notABatchLog(int fd) {
  std::string start(kLookedAtBytes, '\0');
  ssize_t got;
  do {
    got = ::pread(fd, start.data(), start.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return "it cannot be read (" + std::string(std::strerror(errno)) + ")";
  start.resize(static_cast<size_t>(got));
  if (!startsAsBatchLog(start)) return std::string(kNotABatchLog);
  return std::nullopt;
}

// The batch log at `path` opened for writing under the rule (created when missing); -1 with
// the error text otherwise.
int openBatchLog(const std::string& path, int access, std::string& error) {
  bool created = false;
  std::string why;
  UniqueFd file(openLogFile(path, access | O_RDWR, created, why));
  if (file.get() < 0) {
    error = "cannot open " + path + ": " + why;
    return -1;
  }
  if (!created) {
    if (auto refusal = notABatchLog(file.get())) {
      error = "cannot use " + path + " as the batch log: " + *refusal;
      return -1;
    }
  }
  return file.release();
}

}  // namespace

bool startsAsBatchLog(std::string_view start) {
  size_t at = 0;
  while (start.substr(at, 2) == "\r\n") at += 2;
  if (at == start.size()) return true;   // nothing but empty lines, or nothing at all
  const size_t end = start.find("\r\n", at);
  if (end == std::string_view::npos) return false;
  const std::string_view line = start.substr(at, end - at);
  // A result line carries its own line end; the writer's follows as an empty line.
  if (isResultLine(line)) return start.substr(end + 2, 2) == "\r\n";
  return isCommentStart(line);
}

bool appendLogLine(const std::string& path, const std::string& text, std::string* error) {
  const auto fail = [&](const std::string& what, const std::string& why) {
    if (error) *error = what + " " + path + ": " + why;
    return false;
  };
  bool created = false;
  std::string why;
  UniqueFd file(openLogFile(path, O_WRONLY | O_APPEND, created, why));
  if (file.get() < 0) return fail("cannot open", why);
  if (!hvx::platform::writeAll(file.get(), text + "\r\n")) return fail("cannot write", std::strerror(errno));
  if (::close(file.release()) != 0) return fail("cannot write", std::strerror(errno));
  return true;
}

std::optional<std::string> batchLogRefusal(const std::string& path) {
  RegularFileFailure failure;
  const UniqueFd file(hvx::platform::openRegularFile(path, O_RDWR, &failure));
  if (file.get() >= 0) return notABatchLog(file.get());
  if (failure.kind == RegularFileFailure::Kind::kCannotOpen && failure.error == ENOENT) return std::nullopt;
  if (failure.kind == RegularFileFailure::Kind::kNotRegular) return "it is not a regular file";
  return "it cannot be opened (" + std::string(std::strerror(failure.error)) + ")";
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  std::string failure;
  UniqueFd file(openBatchLog(path, O_APPEND, failure));
  if (file.get() >= 0 && hvx::platform::writeAll(file.get(), text + "\r\n") && ::close(file.release()) == 0) return true;
  if (file.get() >= 0 || failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  std::string failure;
  UniqueFd file(openBatchLog(path, 0, failure));
  if (file.get() >= 0 && ::ftruncate(file.get(), 0) == 0 && ::close(file.release()) == 0) return true;
  if (file.get() >= 0 || failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

}  // namespace hvxtest
