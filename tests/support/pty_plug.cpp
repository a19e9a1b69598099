#include "tests/support/pty_plug.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace hvx::testsupport {

PtyPlug::PtyPlug() {
  char name[256] = {};
  if (::openpty(&plug_, &port_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  portDevice_ = name;
  thread_ = std::thread([this] { serve(); });
}

PtyPlug::~PtyPlug() {
  stop_ = true;
  thread_.join();
  ::close(port_);
  ::close(plug_);
}

void PtyPlug::serve() {
  unsigned char buffer[4096];
  while (!stop_) {
    pollfd watch{plug_, POLLIN, 0};
    if (::poll(&watch, 1, 10) <= 0 || (watch.revents & POLLIN) == 0) continue;
    const ssize_t n = ::read(plug_, buffer, sizeof buffer);
    const Mode mode = mode_;
    if (n <= 0 || mode == Mode::kSilent) continue;
    if (mode == Mode::kCorrupt) buffer[0] ^= 0x10;
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::write(plug_, buffer + done, static_cast<size_t>(n - done));
      if (written <= 0) break;
      done += written;
    }
  }
}

SerialTree::SerialTree(const PtyPlug& plug) {
  // Listed with the terminal's own numbers: a port is opened only as the device the tree lists.
  WriteFile(root_.path() + "/sys/class/tty/ttyUSB0/dev", deviceNumbersText(plug.portDevice()));
  std::filesystem::create_directories(root_.path() + "/dev");
  // Absolute, as a machine's own links are: resolved inside the tree, through PtsInTree.
  std::filesystem::create_symlink(plug.portDevice(), root_.path() + "/dev/ttyUSB0");
}

}  // namespace hvx::testsupport
