#pragma once
// The lock of the record of batch logs as another program holds it: an open file of its own,
// locked, until the object goes or lets go. A run of this process waits for it as for any other
// program's (a lock is held per open file, not per process).
#include <fcntl.h>
#include <sys/file.h>

#include "platform/unique_fd.h"
#include "testlib/log/written_logs.h"

namespace hvx::testsupport {

class HeldRecordLock {
 public:
  HeldRecordLock() : fd_(::open(hvxtest::writtenLogsLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    held_ = fd_.get() >= 0 && ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
  }
  bool held() const { return held_; }
  void letGo() {
    fd_.reset();
    held_ = false;
  }

 private:
  platform::UniqueFd fd_;
  bool held_ = false;
};

}  // namespace hvx::testsupport
