#include "desk/main/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "desk/main/settings_store.h"
#include "desk/main/user_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/sysroot.h"
#include "platform/ui.h"

namespace hvx::desk {
namespace {

using platform::RegularFileFailure;

enum class Opened {
  kOpened,
  kUnusable,      // something stands under the name that cannot serve as the lock
  kCannotCreate,  // nothing stands there, and no file can be made (a folder that cannot be written)
};

// The lock file opened for reading only (a lock needs no more, and nothing is ever written to
// it): a new file of our own, or the regular file that stands there, never through a link. A
// FIFO or device under the name is never opened. New files may be opened by every user, so a
// program of another user (root) on this folder leaves a lock that this one can see held.
Opened openLockFile(const std::string& path, platform::UniqueFd& out, RegularFileFailure& failure) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    out.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
    if (out.get() >= 0) return Opened::kOpened;
    if (errno != EEXIST) {
      failure = {RegularFileFailure::Kind::kCannotOpen, errno};
      return Opened::kCannotCreate;
    }
    out.reset(platform::openRegularFile(path, O_RDONLY | O_NOFOLLOW, &failure));
    if (out.get() >= 0) return Opened::kOpened;
    if (!platform::isNothingThere(failure)) return Opened::kUnusable;
    // Removed meanwhile: made again.
  }
  return Opened::kCannotCreate;
}

// Whether some process holds a lock on the node under `path` (the name itself, links not
// followed), as the system's lock table says; nullopt when that cannot be told. A lock file this
// user cannot open may still be held by a program of another user.
std::optional<bool> lockedByAnyProcess(const std::string& path) {
  struct stat node {};
  if (::lstat(path.c_str(), &node) != 0) return false;
  const auto table = platform::SysRoot("/").readFile("/proc/locks", 16 << 20);
  if (!table) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 2046 fd:01:1175 0 EOF": the node as major:minor (hex):inode.
  std::istringstream lines(*table);
  std::string word;
  while (lines >> word) {
    unsigned major = 0, minor = 0;
    uintmax_t inode = 0;
    int used = 0;
    if (std::sscanf(word.c_str(), "%x:%x:%" SCNuMAX "%n", &major, &minor, &inode, &used) == 3 &&
        static_cast<size_t>(used) == word.size() && major == ::major(node.st_dev) && minor == ::minor(node.st_dev) &&
        inode == node.st_ino) {
      return true;
    }
  }
  return false;
}

void tell(const std::string& text) {
  platform::ui().messageBox(kApplicationTitle, text, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

}  // namespace

DataFolderLock DataFolderLock::take(const std::string& folder) {
  DataFolderLock lock;
  const std::string path = platform::joinPath(folder, kDataFolderLockFileName);
  RegularFileFailure failure;
  Opened opened = openLockFile(path, lock.fd_, failure);
  if (opened == Opened::kUnusable) {
    // A regular file this user cannot open (left by another user, or made unreadable) may be
    // the lock another program holds right now: then it is that program's.
    const std::optional<bool> held =
        failure.kind == RegularFileFailure::Kind::kCannotOpen ? lockedByAnyProcess(path) : std::optional<bool>(false);
    if (held.value_or(false)) {
      lock.state_ = State::kHeldElsewhere;
      return lock;
    }
    if (!held) {
      lock.error_ = platform::regularFileProblem(path, failure) + ", and whether another program holds it cannot be told";
      return lock;
    }
    // Moved, not deleted: whatever it is, it is not ours to remove.
    const std::string aside = setAsidePath(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      lock.error_ = platform::regularFileProblem(path, failure) + ", and it cannot be moved aside (" +
                    std::strerror(errno) + ")";
      return lock;
    }
    lock.setAside_ = aside;
    lock.setAsideReason_ = platform::regularFileProblem("it", failure);
    opened = openLockFile(path, lock.fd_, failure);
  }
  if (opened != Opened::kOpened) {
    lock.error_ = platform::regularFileProblem(path, failure);
    return lock;
  }
  // flock belongs to the open file: the system releases it when the process ends, even killed.
  while (::flock(lock.fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      lock.state_ = State::kHeldElsewhere;
    } else {
      lock.error_ = path + " cannot be locked (" + std::strerror(errno) + ")";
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

std::string unlockedDataFolderText(const std::string& folder, const std::string& why) {
  return "The data folder " + folder + " cannot be locked: " + why + ".\n\nAnother " + kApplicationTitle +
         " started on it would not be noticed, so the session log there is left as it is and no new one is started.";
}

bool claimDataFolder(const std::string& folder, DataFolderLock& lock) {
  lock = DataFolderLock::take(folder);
  if (!lock.setAside().empty()) {
    tell("The lock file " + platform::joinPath(folder, kDataFolderLockFileName) + " could not be used: " +
         lock.setAsideReason() + ".\n\nIt was moved to " + lock.setAside() + ".");
  }
  if (lock.state() == DataFolderLock::State::kUnavailable) tell(unlockedDataFolderText(folder, lock.error()));
  if (lock.state() != DataFolderLock::State::kHeldElsewhere) return true;
  const std::string text = anotherProgramRunningText(folder);
  std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
  std::fflush(stderr);
  tell(text);
  return false;
}

}  // namespace hvx::desk
