#include "desk/main/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "desk/main/settings_store.h"
#include "desk/main/user_file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/ui.h"

namespace hvx::desk {
namespace {

using platform::RegularFileFailure;
using platform::UniqueFd;

// How long a program waits for another one that is setting the lock file right at the same
// moment (a few system calls): only a program stopped right then takes longer.
constexpr auto kFolderLockWait = std::chrono::seconds(5);

// Nothing is ever written to the lock file, yet it is opened for writing: flock over NFS is
// emulated with byte-range locks, and an exclusive one needs a descriptor open for writing.
constexpr int kLockFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
// Another user's lock file that this user may read but not write, or one on a read-only file
// system, can still be tried through a descriptor open for reading where the system allows it
// (a local file system).
constexpr int kReadOnlyFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

enum class Opened {
  kOpened,
  kUnusable,      // something stands under the name that cannot serve as it is
  kCannotCreate,  // nothing stands there, and no file can be made (a folder that cannot be written)
};

// A new lock file of our own. It holds nothing, so every user may open it whatever the umask:
// a program of another user on this folder then finds it held rather than unopenable.
int createLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | kLockFlags, 0644);
  if (fd >= 0) ::fchmod(fd, 0644);
  return fd;
}

// The lock file opened: a new file of our own, or the regular file that stands there, never
// through a link. A FIFO or device under the name is never opened.
Opened openLockFile(const std::string& path, UniqueFd& out, RegularFileFailure& failure) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    out.reset(createLockFile(path));
    if (out.get() >= 0) return Opened::kOpened;
    if (errno != EEXIST) {
      failure = {RegularFileFailure::Kind::kCannotOpen, errno};
      return Opened::kCannotCreate;
    }
    out.reset(platform::openRegularFile(path, O_RDWR | O_NOFOLLOW, &failure));
    if (out.get() >= 0) return Opened::kOpened;
    if (!platform::isNothingThere(failure)) return Opened::kUnusable;
    // Removed meanwhile: made again.
  }
  return Opened::kCannotCreate;
}

// How the lock file could be opened for its lock test.
struct LockTestOpen {
  int fd = -1;                 // -1 with errno otherwise
  bool bitsChanged = false;    // its owner's bits were set for the moment of opening
  int writeRefused = 0;        // opened for reading only: why it could not be opened for writing
};

// The regular file behind the path-only descriptor `node` opened so that its lock can be tried:
// for writing where it can be. One this user cannot open for writing is tried in two ways. When
// this user owns it (only its owner, or root, may change its permission bits) and its owner's
// read or write bit is clear, the bits are set for the moment of opening and put back.
// Otherwise (another user's file, a read-only file system) it is opened for reading only, and
// `writeRefused` says why writing was refused.
LockTestOpen openForLockTest(int node, const struct stat& looked, const std::string& path) {
  const auto byName = [&](int flags) { return ::open(path.c_str(), flags | O_NOFOLLOW); };
  LockTestOpen opened;
  opened.fd = platform::reopenLookedAt(node, looked, kLockFlags, byName);
  if (opened.fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return opened;
  const int refused = errno;
  constexpr mode_t kOwnerBits = S_IRUSR | S_IWUSR;
  const mode_t bits = looked.st_mode & 07777;
  // Through the descriptor, so that the bits of the node looked at change, whatever the name
  // holds by then. Refused (EPERM) for a file of another user.
  const std::string self = "/proc/self/fd/" + std::to_string(node);
  if (refused == EACCES && (bits & kOwnerBits) != kOwnerBits && ::chmod(self.c_str(), bits | kOwnerBits) == 0) {
    opened.bitsChanged = true;
    opened.fd = platform::reopenLookedAt(node, looked, kLockFlags, byName);
    const int error = errno;
    ::chmod(self.c_str(), bits);
    errno = error;
    return opened;
  }
  opened.fd = platform::reopenLookedAt(node, looked, kReadOnlyFlags, byName);
  if (opened.fd >= 0) {
    opened.writeRefused = refused;
  } else if (errno != ENODEV) {
    errno = refused;   // the reason it cannot be used as a lock
  }
  return opened;
}

// The data folder itself, locked while a name in it is moved: every program moves names there
// only while it holds this lock, so two never move them at once. -1 with the reason otherwise.
int lockFolder(const std::string& folder, std::string& why) {
  UniqueFd guard(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
  if (guard.get() < 0) {
    why = std::string("the data folder cannot be opened to lock it (") + std::strerror(errno) + ")";
    return -1;
  }
  if (!platform::lockWithin(guard.get(), kFolderLockWait)) {
    why = errno == EWOULDBLOCK ? "another program keeps the data folder locked"
                               : std::string("the data folder cannot be locked (") + std::strerror(errno) + ")";
    return -1;
  }
  return guard.release();
}

void tell(const std::string& text) {
  platform::ui().messageBox(kApplicationTitle, text, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

}  // namespace

DataFolderLock DataFolderLock::take(const std::string& folder) {
  const std::string path = platform::joinPath(folder, kDataFolderLockFileName);
  // Looked at again when what stood there changed while it was being judged.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DataFolderLock lock;
    RegularFileFailure failure;
    const Opened opened = openLockFile(path, lock.fd_, failure);
    if (opened == Opened::kOpened) {
      lock.lockOpened(path);
      return lock;
    }
    if (opened == Opened::kCannotCreate) {
      lock.error_ = platform::regularFileProblem(path, failure);
      return lock;
    }
    if (std::optional<DataFolderLock> judged = setRight(folder, path)) return std::move(*judged);
  }
  DataFolderLock lock;
  lock.error_ = path + " keeps changing";
  return lock;
}

std::optional<DataFolderLock> DataFolderLock::setRight(const std::string& folder, const std::string& path) {
  DataFolderLock lock;
  UniqueFd node(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat looked {};
  if (node.get() < 0 || ::fstat(node.get(), &looked) != 0) {
    if (errno == ENOENT) return std::nullopt;
    lock.error_ = path + " cannot be looked at (" + std::strerror(errno) + ")";
    return lock;
  }
  // The old lock file, opened and locked here: nobody else holds it.
  UniqueFd old(-1);
  std::string problem = "is not a regular file";
  if (S_ISREG(looked.st_mode)) {
    // Only a lock taken on the opened file tells that nobody holds it. A file this user cannot
    // open may be the lock of a running program of another user: the folder counts as held.
    const LockTestOpen opened = openForLockTest(node.get(), looked, path);
    lock.fd_.reset(opened.fd);
    if (lock.fd_.get() < 0) {
      if (errno == ENODEV) return std::nullopt;   // another file stands there by now
      lock.state_ = State::kMayBeHeldElsewhere;
      lock.error_ = path + " cannot be opened (" + std::strerror(errno) + ")";
      return lock;
    }
    const int lockError = lock.lockOpened(path);
    if (opened.writeRefused != 0 && lockError != 0) {
      // No lock through a descriptor open for reading (NFS): on a read-only file system no
      // program can have one; another user's file may be held by a program that could.
      lock.error_ = path + " cannot be opened for writing (" + std::strerror(opened.writeRefused) +
                    "), and opened for reading it cannot be locked (" + std::strerror(lockError) + ")";
      if (opened.writeRefused != EROFS) lock.state_ = State::kMayBeHeldElsewhere;
      return lock;
    }
    // One that opens as it is (set right meanwhile, or another user's) serves as the lock.
    if (lock.state_ != State::kHeld || !opened.bitsChanged) return lock;
    old.reset(lock.fd_.release());
    lock.state_ = State::kUnavailable;
    problem = std::string((looked.st_mode & S_IRUSR) != 0 ? "cannot be opened for writing (" : "cannot be opened (") +
              std::strerror(EACCES) + ")";
  }
  // Anything but a regular file is no program's lock: each takes its lock on a regular file
  // opened under this name, never through a link.
  const auto keepOld = [&] {
    lock.fd_.reset(old.release());
    lock.state_ = State::kHeld;
    return std::move(lock);
  };
  std::string why;
  const UniqueFd guard(lockFolder(folder, why));
  if (guard.get() < 0) {
    if (old.get() >= 0) return keepOld();   // held here, it serves where it is
    lock.error_ = path + " " + problem + ", and it cannot be moved aside (" + why + ")";
    return lock;
  }
  // Another program may have set the name right before this one had the folder.
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0 || !platform::sameNode(now, looked)) return std::nullopt;
  const MovedAside aside = moveAside(path, &looked);
  if (!aside) {
    if (old.get() >= 0) return keepOld();
    lock.error_ = path + " " + problem + ", and it cannot be moved aside (" + aside.whyNot + ")";
    return lock;
  }
  lock.setAside_ = aside.to;
  lock.setAsideReason_ = "it " + problem;
  // A new lock file in its place, taken while the folder is still locked; a program that found
  // the name free meanwhile may hold the one it made.
  RegularFileFailure failure;
  if (openLockFile(path, lock.fd_, failure) != Opened::kOpened) {
    lock.error_ = platform::regularFileProblem(path, failure);
    return lock;
  }
  lock.lockOpened(path);
  return lock;
}

int DataFolderLock::lockOpened(const std::string& path) {
  // flock belongs to the open file: the system releases it when the process ends, even killed.
  while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EWOULDBLOCK) {
      state_ = State::kHeldElsewhere;
    } else {
      error_ = path + " cannot be locked (" + std::strerror(error) + ")";
    }
    fd_.reset();
    return error == EWOULDBLOCK ? 0 : error;
  }
  state_ = State::kHeld;
  return 0;
}

std::string anotherProgramRunningText(const std::string& folder) {
  return std::string("Another ") + kApplicationTitle + " is already running with the data folder " + folder +
         ". Only one can keep its session log; this one ends now.";
}

std::string mayBeRunningText(const std::string& folder, const std::string& why) {
  return std::string(kApplicationTitle) + " cannot tell whether another " + kApplicationTitle +
         " is running with the data folder " + folder + ": " + why +
         ". Only one can keep its session log; this one ends now.\n\nIf no other " + kApplicationTitle +
         " is running with that folder, move its lock file away and start again.";
}

std::string unlockedDataFolderText(const std::string& folder, const std::string& why) {
  return "The data folder " + folder + " cannot be locked: " + why + ".\n\nAnother " + kApplicationTitle +
         " started on it would not be noticed, so the session log there is left as it is and no new one is started.";
}

bool claimDataFolder(const std::string& folder, DataFolderLock& lock) {
  using State = DataFolderLock::State;
  lock = DataFolderLock::take(folder);
  if (!lock.setAside().empty()) {
    tell("The lock file " + platform::joinPath(folder, kDataFolderLockFileName) + " could not be used: " +
         lock.setAsideReason() + ".\n\nIt was moved to " + lock.setAside() + ".");
  }
  if (lock.state() == State::kUnavailable) tell(unlockedDataFolderText(folder, lock.error()));
  if (lock.state() == State::kHeld || lock.state() == State::kUnavailable) return true;
  const std::string text = lock.state() == State::kHeldElsewhere ? anotherProgramRunningText(folder)
                                                                 : mayBeRunningText(folder, lock.error());
  std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
  std::fflush(stderr);
  tell(text);
  return false;
}

}  // namespace hvx::desk
