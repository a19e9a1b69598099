/*
 * Keeps a thread renaming one file between two names in a temporary folder of its own until the
 * object goes, and offers one openat2 lookup that reports whether the kernel refused it with
 * EAGAIN.
 */
#include "tests/support/rename_loop.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace hvx::testsupport {

RenameLoop::RenameLoop() {
  const std::string a = folder_.path() + "/a", b = folder_.path() + "/b";
  WriteFile(a, "renamed back and forth\n");
  thread_ = std::thread([this, a, b] {
    while (!stop_.load(std::memory_order_relaxed)) {
      std::rename(a.c_str(), b.c_str());
      std::rename(b.c_str(), a.c_str());
    }
  });
}

RenameLoop::~RenameLoop() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
}

bool lookupRaced(int rootFd, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return false;
  }
  // Any other failure, such as a path that does not exist, counts as no race.
  return errno == EAGAIN;
}

}  // namespace hvx::testsupport
