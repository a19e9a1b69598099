#include "hwdesc/modem_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace hvx::hwdesc {
namespace {

constexpr size_t kResponseLimit = 4096 - 9;
constexpr int kDtrMillis = 250;

bool finished(const std::string& response) {
  return response.find("\r\nOK\r\n") != std::string::npos || response.find("\r\nERROR\r\n") != std::string::npos;
}

}  // namespace

std::optional<ModemPort> ModemPort::open(const platform::SysRoot& root, const std::string& device,
                                         const std::string& portName, DeviceProbe& clock) {
  std::string refusal;
  auto claim = platform::PortClaim::take(root, device, portName, refusal);
  if (!claim) return std::nullopt;
  // Resolved inside the tree, a character device and no console, opened without waiting.
  const int fd = platform::openPort(root, device, portName, O_RDWR, refusal);
  if (fd < 0) return std::nullopt;
  // Exclusive use for the probe, and the advisory lock other programs look for.
  if (!isatty(fd) || !claim->lockOpened(fd, refusal) || ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // The port's own settings, put back when the probe ends.
  std::optional<platform::KernelLineSettings> saved = platform::KernelLineSettings::read(fd);
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) {
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
  }
  return ModemPort(fd, std::move(*claim), std::move(saved), clock);
}

ModemPort::ModemPort(ModemPort&& other) noexcept
    : fd_(other.fd_), claim_(std::move(other.claim_)), saved_(std::move(other.saved_)), clock_(other.clock_) {
  other.fd_ = -1;
}

ModemPort::~ModemPort() {
  if (fd_ < 0) return;
  // What the probe sent and did not read is dropped, so putting the settings back cannot wait.
  tcflush(fd_, TCIOFLUSH);
  if (saved_) saved_->apply(fd_);
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

void ModemPort::reset() {
  // Ports without modem lines (a pseudo-terminal) refuse the line requests; that is fine.
  int dtr = TIOCM_DTR;
  ioctl(fd_, TIOCMBIC, &dtr);
  clock_->sleepMillis(kDtrMillis);
  ioctl(fd_, TIOCMBIS, &dtr);
  clock_->sleepMillis(kDtrMillis);
  tcflush(fd_, TCIOFLUSH);
  ioctl(fd_, TIOCCBRK);
}

std::optional<std::string> ModemPort::command(const std::string& text, int stepMillis, int limitMillis) {
  std::string response;
  size_t sent = 0;
  int elapsed = 0;
  while (true) {
    // The command goes out as the port takes it, within the same time limit.
    while (sent < text.size()) {
      const ssize_t wrote = ::write(fd_, text.data() + sent, text.size() - sent);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      sent += static_cast<size_t>(wrote);
    }
    clock_->sleepMillis(stepMillis);
    elapsed += stepMillis;
    char buffer[512];
    while (response.size() < kResponseLimit) {
      const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, kResponseLimit - response.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      response.append(buffer, static_cast<size_t>(got));
    }
    if (finished(response)) {
      if (elapsed < limitMillis) return response;
      return std::nullopt;
    }
    if (elapsed >= limitMillis) return std::nullopt;
  }
}

}  // namespace hvx::hwdesc
