#pragma once
// An exclusive lock on an open file, waited for a bounded time. The programs that share a data
// folder hold such a lock only for a few system calls; one stopped or stuck meanwhile is not
// waited for without end.
#include <chrono>

namespace hvx::platform {

// Takes flock(LOCK_EX) on `fd`, trying again until `wait` has passed. False with errno set
// otherwise: EWOULDBLOCK when another open file still holds it then.
bool lockWithin(int fd, std::chrono::milliseconds wait);

}  // namespace hvx::platform
