/*
 * Opens the user's files in two steps: lookAt takes a path-only descriptor and checks with fstat
 * that it names a regular file, then reopenLookedAt opens that same node through /proc/self/fd and
 * compares device and inode. Failures go into an optional RegularFileFailure while errno stays
 * set, and regularFileProblem turns one into text.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

// Fills `failure` when one is given and sets errno as well, returning -1 so a caller can return
// its result directly.
int failWith(RegularFileFailure* failure, RegularFileFailure::Kind kind, int error) {
  if (failure) *failure = {kind, error};
  errno = error;
  return -1;
}

// The path-only descriptor of the regular file at `path` (links followed unless `flags` holds
// O_NOFOLLOW) and what it is; -1 with the reason otherwise. Nothing is opened for reading or
// writing.
int lookAt(const std::string& path, int flags, struct stat& looked, RegularFileFailure* failure) {
  using Kind = RegularFileFailure::Kind;
  // O_PATH reads nothing, so a FIFO or device under the name is not acted on; of the caller's
  // flags only O_NOFOLLOW is kept.
  UniqueFd node(::open(path.c_str(), O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW)));
  if (node.get() < 0) {
    const int error = errno;
    struct stat name {};
    failWith(failure, Kind::kCannotOpen, error);
    // ENOENT while lstat finds a link means the link's target is missing, not the name; failWith
    // has set the kind, so only the flag is added.
    if (error == ENOENT && failure && ::lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode)) {
      failure->danglingLink = true;
    }
    // Set again since lstat may have changed errno.
    errno = error;
    return -1;
  }
  if (::fstat(node.get(), &looked) != 0) return failWith(failure, Kind::kCannotOpen, errno);
  if (!S_ISREG(looked.st_mode)) return failWith(failure, Kind::kNotRegular, ENODEV);
  if (failure) *failure = {};
  return node.release();
}

}  // namespace

bool isNothingThere(const RegularFileFailure& failure) {
  return failure.kind == RegularFileFailure::Kind::kCannotOpen && failure.error == ENOENT && !failure.danglingLink;
}

bool isRegularFile(const std::string& path, RegularFileFailure* failure) {
  struct stat looked {};
  return UniqueFd(lookAt(path, 0, looked, failure)).get() >= 0;
}

int reopenLookedAt(int node, const struct stat& looked, int flags, const std::function<int(int flags)>& openByName) {
  // The descriptor's /proc link is followed whatever the name was.
  const std::string self = "/proc/self/fd/" + std::to_string(node);
  // O_NOFOLLOW is dropped because the /proc entry is itself a link that must be followed to reach
  // the node.
  UniqueFd opened(::open(self.c_str(), flags & ~O_NOFOLLOW));
  // Opening by name is checked like any other open: the device and inode comparison below decides
  // whether it is kept.
  if (opened.get() < 0 && errno == ENOENT) opened.reset(openByName(flags));   // no /proc
  if (opened.get() < 0) return -1;
  struct stat now {};
  if (::fstat(opened.get(), &now) != 0) return -1;
  if (now.st_dev != looked.st_dev || now.st_ino != looked.st_ino) {
    errno = ENODEV;
    return -1;
  }
  return opened.release();
}

int openRegularFile(const std::string& path, int flags, RegularFileFailure* failure) {
  using Kind = RegularFileFailure::Kind;
  struct stat looked {};
  const UniqueFd node(lookAt(path, flags, looked, failure));
  if (node.get() < 0) return -1;
  // The node was already looked at, so creating, truncating and exclusive flags are dropped;
  // O_NONBLOCK keeps the open from waiting.
  flags = (flags & ~(O_CREAT | O_TRUNC | O_EXCL)) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd opened(reopenLookedAt(node.get(), looked, flags, [&](int again) { return ::open(path.c_str(), again); }));
  // ENODEV means another node stood at the path by the time it was opened, so it is reported as
  // not regular.
  if (opened.get() < 0) return failWith(failure, errno == ENODEV ? Kind::kNotRegular : Kind::kCannotOpen, errno);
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

std::string regularFileProblem(const std::string& subject, const RegularFileFailure& failure) {
  using Kind = RegularFileFailure::Kind;
  if (failure.kind == Kind::kNotRegular) return subject + " is not a regular file";
  if (failure.kind == Kind::kCannotRead) return subject + " cannot be read (" + std::strerror(failure.error) + ")";
  if (failure.danglingLink) return subject + " is a link that leads nowhere";
  return subject + " cannot be opened (" + std::strerror(failure.error) + ")";
}

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes makes no progress, so it is reported as ENOSPC and the loop ends.
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace hvx::platform
