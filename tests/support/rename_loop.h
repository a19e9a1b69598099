#pragma once
// A busy machine for lookups: a thread renames a file of its own back and forth while the
// loop lives. Any rename anywhere on the machine can make the kernel refuse a lookup inside a
// root that passes through ".." (openat2 with RESOLVE_IN_ROOT answers EAGAIN).
#include <atomic>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

class RenameLoop {
 public:
  RenameLoop();
  ~RenameLoop();
  RenameLoop(const RenameLoop&) = delete;
  RenameLoop& operator=(const RenameLoop&) = delete;

 private:
  TempFolder folder_{"hvx-renames"};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One lookup of `relative` below `rootFd` by openat2 with RESOLVE_IN_ROOT: true when the kernel
// refused it with EAGAIN, so a test can tell that the race it is about really happened.
bool lookupRaced(int rootFd, const std::string& relative);

}  // namespace hvx::testsupport
