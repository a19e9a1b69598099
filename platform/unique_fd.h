#pragma once
// A file descriptor owned by a scope, and reading one to its end within a limit.
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace hvx::platform {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Everything up to the end or maxBytes, whichever comes first (the size a file reports is not
// trusted: /proc and /sys files report 0 or 4096); nullopt, with errno, when a read fails.
inline std::optional<std::string> readAtMost(int fd, size_t maxBytes) {
  std::string content;
  char buffer[4096];
  while (content.size() < maxBytes) {
    const size_t want = std::min(sizeof buffer, maxBytes - content.size());
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  return content;
}

}  // namespace hvx::platform
