/*
 * Makes a pseudo-terminal pair and runs a thread on its plug side that echoes what arrives, flips
 * the low bit of each read's last byte, or drops it, by mode; the destructor stops and joins that
 * thread before closing both descriptors.
 */
#include "tests/outside/pty_loopback.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace hvx::testing {

PtyLoopback::PtyLoopback(Mode mode) : mode_(mode) {
  char name[256] = {};
  if (::openpty(&plug_, &port_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  portDevice_ = name;
  thread_ = std::thread([this] { echo(); });
}

PtyLoopback::~PtyLoopback() {
  stop_ = true;
  thread_.join();
  ::close(port_);
  ::close(plug_);
}

void PtyLoopback::echo() {
  unsigned char buffer[4096];
  while (!stop_) {
    pollfd watch{plug_, POLLIN, 0};
    // The 10 ms poll lets the loop see stop_ soon after the destructor sets it, so join does not
    // hang on an idle line.
    if (::poll(&watch, 1, 10) <= 0 || (watch.revents & POLLIN) == 0) continue;
    const ssize_t n = ::read(plug_, buffer, sizeof buffer);
    if (n <= 0 || mode_ == Mode::kSilent) continue;
    // For example, 0x41 returns as 0x40.
    if (mode_ == Mode::kCorrupt) buffer[n - 1] ^= 0x01;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(plug_, buffer + done, static_cast<size_t>(n - done));
      if (w <= 0) break;
      done += w;
    }
  }
}

}  // namespace hvx::testing
