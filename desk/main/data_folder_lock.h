#pragma once
// One running HalvexDesk per data folder. The session log there is written by the program that
// started it; a second program on the same folder would rotate it away or write its own
// results into it. The first program holds a lock on "HalvexDesk.lock" in the folder for as
// long as it runs (the system drops it when the process ends, however it ends); a second one
// finds it held and ends before it touches anything there.
//
// Whether a lock is held is only ever learnt by trying to take it on an opened file: the
// system's lock table is no proof (it names the file system's device, which is not the one a
// btrfs or overlay file reports, and hides holders outside this process's PID namespace). A
// lock file this user cannot open therefore cannot be proven free, and the folder counts as
// held: it is never moved aside then.
#include <optional>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace hvx::desk {

inline constexpr const char* kDataFolderLockFileName = "HalvexDesk.lock";

class DataFolderLock {
 public:
  enum class State {
    kHeld,                // this process holds the folder
    kHeldElsewhere,       // another process holds it
    kMayBeHeldElsewhere,  // the lock file cannot be opened, so another process may hold it: see error()
    kUnavailable,         // no lock can be had there (a folder that cannot be written): see error()
  };

  // Takes the lock on `folder` without waiting. The lock file is a regular file: created when
  // missing (mode 0644 whatever the umask, so that a program of another user can see it held),
  // never followed when a link, never written, yet opened for writing, as a lock over NFS needs.
  // Anything else under its name (a link, a FIFO, a folder) is no program's lock: it is moved
  // aside and a new file takes its place. A regular file this user cannot open for writing is
  // tried in one of two ways. When this user owns it, its owner may read and write it for a
  // moment (its permission bits are put back at once), and when its lock can be taken it is
  // moved aside as well. Another user's file (or one on a read-only file system) is tried
  // opened for reading, which a local file system allows; where that lock is refused too (NFS),
  // another user's file may be held elsewhere, and on a read-only file system no lock can be
  // had. A file this user cannot open at all may be held elsewhere. Names are moved while the
  // folder itself is locked, so two programs never move them at once; a name is never moved
  // onto a taken one (moveAside).
  static DataFolderLock take(const std::string& folder);

  DataFolderLock() = default;
  DataFolderLock(DataFolderLock&& other) noexcept { *this = std::move(other); }
  DataFolderLock& operator=(DataFolderLock&& other) noexcept {
    fd_.reset(other.fd_.release());
    state_ = std::exchange(other.state_, State::kUnavailable);
    error_ = std::move(other.error_);
    setAside_ = std::move(other.setAside_);
    setAsideReason_ = std::move(other.setAsideReason_);
    return *this;
  }

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  // Where an odd file under the lock file's name was moved, and why ("it is not a regular
  // file", "it cannot be opened (Permission denied)"); empty when none was.
  const std::string& setAside() const { return setAside_; }
  const std::string& setAsideReason() const { return setAsideReason_; }

 private:
  // Something under the lock file's name that could not be opened as it is: judged, and moved
  // aside when that is proven safe; nullopt when it changed meanwhile and is to be looked at
  // again.
  static std::optional<DataFolderLock> setRight(const std::string& folder, const std::string& path);
  // Takes the lock on the opened lock file; the system's error when no lock can be had there
  // (0 when it is taken or held elsewhere).
  int lockOpened(const std::string& path);

  platform::UniqueFd fd_{-1};
  State state_ = State::kUnavailable;
  std::string error_;
  std::string setAside_;
  std::string setAsideReason_;
};

// What a second program on `folder` tells the user before it ends.
std::string anotherProgramRunningText(const std::string& folder);
// What a program tells the user before it ends when it cannot tell whether another one holds
// `folder` (for the reason `why`).
std::string mayBeRunningText(const std::string& folder, const std::string& why);
// What a program that can have no lock on `folder` (for the reason `why`) tells the user.
std::string unlockedDataFolderText(const std::string& folder, const std::string& why);

// The program's first step: the lock on its data folder, kept in `lock` until the program ends.
// False when another program holds it, or may hold it: the user has been told (on standard
// error and in a message box through platform::ui()) and the program ends without touching the
// folder. A lock that cannot be had at all does not stop the program: the user is told in a
// message box, and the program leaves the session log there as it is (a second program would
// go unnoticed).
bool claimDataFolder(const std::string& folder, DataFolderLock& lock);

}  // namespace hvx::desk
