#include "tests/support/node_watch.h"

#include <unistd.h>

namespace hvx::testsupport {

NodeWatch::NodeWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ >= 0) {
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
    for (char* p = buffer; p < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      mask |= event->mask;
      p += sizeof(inotify_event) + event->len;
    }
  }
  return mask;
}

}  // namespace hvx::testsupport
