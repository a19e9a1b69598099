#include "desk/main/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desk/main/settings_store.h"
#include "desk/main/user_file.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace hvx::desk {
namespace {

enum class Opened { kOpened, kNotRegular, kFailed };

// The lock file opened for reading only (a lock needs no more, and nothing is ever written to
// it): a new file of our own, or the regular file that stands there, looked at through a
// path-only descriptor that does not follow a link and reopened through that descriptor, so
// the file looked at is the file opened. A FIFO or device under the name is never opened.
Opened openLockFile(const std::string& path, platform::UniqueFd& out, int& error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    out.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (out.get() >= 0) return Opened::kOpened;
    if (errno != EEXIST) break;
    const platform::UniqueFd node(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (node.get() < 0) {
      if (errno == ENOENT) continue;   // removed meanwhile: create it again
      break;
    }
    struct stat looked {};
    if (::fstat(node.get(), &looked) != 0) break;
    if (!S_ISREG(looked.st_mode)) return Opened::kNotRegular;
    const std::string self = "/proc/self/fd/" + std::to_string(node.get());
    out.reset(::open(self.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (out.get() < 0) break;
    struct stat opened {};
    if (::fstat(out.get(), &opened) != 0 || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino) {
      out.reset();
      return Opened::kNotRegular;
    }
    return Opened::kOpened;
  }
  error = errno;
  out.reset();
  return Opened::kFailed;
}

}  // namespace

DataFolderLock DataFolderLock::take(const std::string& folder) {
  DataFolderLock lock;
  const std::string path = platform::joinPath(folder, kDataFolderLockFileName);
  int error = 0;
  Opened opened = openLockFile(path, lock.fd_, error);
  if (opened == Opened::kNotRegular) {
    // Moved, not deleted: whatever it is, it is not ours to remove.
    const std::string aside = setAsidePath(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      lock.error_ = path + " is not a regular file and cannot be moved aside: " + std::strerror(errno);
      return lock;
    }
    lock.setAside_ = aside;
    opened = openLockFile(path, lock.fd_, error);
  }
  if (opened != Opened::kOpened) {
    lock.error_ = opened == Opened::kNotRegular ? path + " is not a regular file"
                                                 : "cannot open " + path + ": " + std::strerror(error);
    return lock;
  }
  // flock belongs to the open file: the system releases it when the process ends, even killed.
  while (::flock(lock.fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      lock.state_ = State::kHeldElsewhere;
    } else {
      lock.error_ = "cannot lock " + path + ": " + std::strerror(errno);
    }
    lock.fd_.reset();
    return lock;
  }
  lock.state_ = State::kHeld;
  return lock;
}

std::string anotherProgramRunningText(const std::string& folder) {
  return std::string("Another ") + kApplicationTitle + " is already running with the data folder " + folder +
         ". Only one can keep its session log; this one ends now.";
}

bool claimDataFolder(const std::string& folder, DataFolderLock& lock) {
  lock = DataFolderLock::take(folder);
  if (!lock.setAside().empty()) {
    platform::ui().messageBox(kApplicationTitle,
                              "The lock file " + platform::joinPath(folder, kDataFolderLockFileName) +
                                  " was not a regular file.\n\nIt was moved to " + lock.setAside() + ".",
                              platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
  }
  if (lock.state() != DataFolderLock::State::kHeldElsewhere) return true;
  const std::string text = anotherProgramRunningText(folder);
  std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
  std::fflush(stderr);
  platform::ui().messageBox(kApplicationTitle, text, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
  return false;
}

}  // namespace hvx::desk
