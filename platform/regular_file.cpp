#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

int failWith(RegularFileFailure* failure, RegularFileFailure::Kind kind, int error) {
  if (failure) *failure = {kind, error};
  errno = error;
  return -1;
}

}  // namespace

int openRegularFile(const std::string& path, int flags, RegularFileFailure* failure) {
  using Kind = RegularFileFailure::Kind;
  const UniqueFd node(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (node.get() < 0) return failWith(failure, Kind::kCannotOpen, errno);
  struct stat looked {};
  if (::fstat(node.get(), &looked) != 0) return failWith(failure, Kind::kCannotOpen, errno);
  if (!S_ISREG(looked.st_mode)) return failWith(failure, Kind::kNotRegular, ENODEV);
  flags = (flags & ~(O_CREAT | O_TRUNC | O_EXCL)) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Reopened through the descriptor looked at, not by name again, so nothing can be put in
  // its place in between.
  const std::string self = "/proc/self/fd/" + std::to_string(node.get());
  UniqueFd opened(::open(self.c_str(), flags));
  if (opened.get() < 0 && errno == ENOENT) opened.reset(::open(path.c_str(), flags));   // no /proc
  if (opened.get() < 0) return failWith(failure, Kind::kCannotOpen, errno);
  struct stat now {};
  if (::fstat(opened.get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != looked.st_dev ||
      now.st_ino != looked.st_ino) {
    return failWith(failure, Kind::kNotRegular, ENODEV);
  }
  if (failure) *failure = {};
  return opened.release();
}

std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, RegularFileFailure* failure) {
  const UniqueFd fd(openRegularFile(path, O_RDONLY, failure));
  if (fd.get() < 0) return std::nullopt;
  auto content = readAtMost(fd.get(), maxBytes);
  if (!content && failure) *failure = {RegularFileFailure::Kind::kCannotRead, errno};
  return content;
}

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace hvx::platform
