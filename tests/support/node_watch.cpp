/*
 * Wraps an inotify instance watching one path for opens, reads, writes and closes. events() drains
 * the non-blocking queue into one mask. makeWatchableNode uses it on a newly made node to check
 * that this machine reports opens at all.
 */
#include "tests/support/node_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hvx::testsupport {

NodeWatch::NodeWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ >= 0) {
    // When inotify_init1 failed, no watch is added, watch_ stays -1 and watching() is false.
    watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  }
}

NodeWatch::~NodeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

uint32_t NodeWatch::events() {
  uint32_t mask = 0;
  alignas(inotify_event) char buffer[4096];
  ssize_t got;
  // Events are queued when they happen: whatever the test did before this call is in the queue.
  while (fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0) {
    // Each record is a fixed header followed by len bytes of name, so the next record starts after
    // both.
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      mask |= event->mask;
      p += sizeof(inotify_event) + event->len;
    }
  }
  return mask;
}

std::optional<std::string> makeWatchableNode(const std::string& path, mode_t mode, dev_t numbers) {
  if (::mknod(path.c_str(), mode, numbers) != 0) {
    return std::string("device nodes cannot be made here (") + std::strerror(errno) + ")";
  }
  // The watch is set after mknod and before the open, so the open below is the event it must see.
  NodeWatch watch(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("the node cannot be opened here (") + std::strerror(errno) + ")";
  ::close(fd);
  if ((watch.events() & IN_OPEN) == 0) return std::string("opens of device nodes are not reported here");
  return std::nullopt;
}

}  // namespace hvx::testsupport
