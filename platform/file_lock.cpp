#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/message_pump.h"

namespace hvx::platform {
namespace {

constexpr std::chrono::milliseconds kRetryEvery{10};

LeaseAnswer takeLease(int fd, int type) {
  // The kernel tells a lease holder of a waiting open by a signal; SIGIO, its default, would
  // end this process. SIGURG is ignored unless a handler is set.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return LeaseAnswer::kCannotTell;
  if (::fcntl(fd, F_SETLEASE, type) == 0) return LeaseAnswer::kHeld;
  return errno == EAGAIN || errno == EBUSY || errno == EWOULDBLOCK ? LeaseAnswer::kOthersOpen
                                                                   : LeaseAnswer::kCannotTell;
}

}  // namespace

bool lockWithin(int fd, std::chrono::milliseconds wait, IMessagePump* pump) {
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) return false;
    if (pump) {
      pump->waitHoldingInput(static_cast<int32_t>(kRetryEvery.count()));
    } else {
      std::this_thread::sleep_for(kRetryEvery);
    }
  }
  return true;
}

LeaseAnswer takeWriteLease(int fd) { return takeLease(fd, F_WRLCK); }

LeaseAnswer takeReadLease(int fd) { return takeLease(fd, F_RDLCK); }

void releaseLease(int fd) { ::fcntl(fd, F_SETLEASE, F_UNLCK); }

}  // namespace hvx::platform
