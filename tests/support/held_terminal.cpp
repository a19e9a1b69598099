#include "tests/support/held_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace hvx::testsupport {

HeldTerminal::HeldTerminal(How how) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  device_ = ::ptsname(master_);
  int ready[2];
  if (::pipe(ready) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    // Only the terminal is held: whatever else the test has open stays the test's.
    ::close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(ready[1]) + 1, ~0U, 0);
    if (how == How::kSessionTerminal) {
      // A new session's first terminal becomes its controlling terminal; the descriptor
      // is closed again, the session keeps the terminal.
      ::setsid();
      const int fd = ::open(device_.c_str(), O_RDWR);
      ::close(fd);
    } else {
      (void)::open(device_.c_str(), O_RDWR | O_NOCTTY);
    }
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::close(ready[1]);
}

HeldTerminal::~HeldTerminal() {
  release();
  if (master_ >= 0) ::close(master_);
}

void HeldTerminal::release() {
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  ::waitpid(child_, nullptr, 0);
  child_ = -1;
}

std::string HeldTerminal::received() {
  std::string bytes;
  if (master_ < 0) return bytes;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(master_, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace hvx::testsupport
