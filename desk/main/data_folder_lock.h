#pragma once
// One running HalvexDesk per data folder. The session log there is written by the program that
// started it; a second program on the same folder would rotate it away or write its own
// results into it. The first program holds a lock on "HalvexDesk.lock" in the folder for as
// long as it runs (the system drops it when the process ends, however it ends); a second one
// finds it held and ends before it touches anything there.
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace hvx::desk {

inline constexpr const char* kDataFolderLockFileName = "HalvexDesk.lock";

class DataFolderLock {
 public:
  enum class State {
    kHeld,          // this process holds the folder
    kHeldElsewhere, // another process holds it
    kUnavailable,   // no lock can be had there (a folder that cannot be written): see error()
  };

  // Takes the lock on `folder` without waiting. The lock file is a regular file of our own:
  // created when missing, never followed when a link, never written; anything else under its
  // name (a link, a FIFO, a folder, a file this user cannot open) is moved aside and a new file
  // takes its place. A file this user cannot open that another process holds locked is not
  // moved: the folder is held elsewhere.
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
  platform::UniqueFd fd_{-1};
  State state_ = State::kUnavailable;
  std::string error_;
  std::string setAside_;
  std::string setAsideReason_;
};

// What a second program on `folder` tells the user before it ends.
std::string anotherProgramRunningText(const std::string& folder);
// What a program that can have no lock on `folder` (for the reason `why`) tells the user.
std::string unlockedDataFolderText(const std::string& folder, const std::string& why);

// The program's first step: the lock on its data folder, kept in `lock` until the program ends.
// False when another program holds it: the user has been told (on standard error and in a
// message box through platform::ui()) and the program ends without touching the folder. A lock
// that cannot be had at all does not stop the program: the user is told in a message box, and
// the program leaves the session log there as it is (a second program would go unnoticed).
bool claimDataFolder(const std::string& folder, DataFolderLock& lock);

}  // namespace hvx::desk
