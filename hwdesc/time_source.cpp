#include "hwdesc/time_source.h"

#include <sys/resource.h>
#include <x86intrin.h>

#include <cerrno>
#include <ctime>

namespace hvx::hwdesc {

uint64_t LiveTimeSource::timestampCounter() { return __rdtsc(); }

std::optional<int64_t> LiveTimeSource::monotonicMicros() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return std::nullopt;
  return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

int64_t LiveTimeSource::tickMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000 + now.tv_nsec / 1'000'000;
}

void LiveTimeSource::sleepMillis(int milliseconds) {
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// PRIO_PROCESS with id 0 acts on the calling thread on Linux. Without the right to raise
// the priority the measurement simply runs at the normal one.
void LiveTimeSource::raisePriority() {
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return;
  savedNice_ = current;
  if (current > -10) setpriority(PRIO_PROCESS, 0, -10);
}

void LiveTimeSource::restorePriority() {
  if (savedNice_) setpriority(PRIO_PROCESS, 0, *savedNice_);
  savedNice_.reset();
}

}  // namespace hvx::hwdesc
