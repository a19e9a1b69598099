/*
 * Repeats BlockIo's positional reads and writes until the whole length has moved, advancing the
 * buffer and the file offset together and retrying calls interrupted by a signal.
 */
#include "outside/drv/transfer.h"

#include <cerrno>

namespace hvx::drv {

ssize_t readFully(BlockIo& io, int fd, unsigned char* buffer, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = io.readAt(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A read of 0 bytes is the end of the file, so the shorter count so far is returned.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t writeFully(BlockIo& io, int fd, const unsigned char* buffer, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = io.writeAt(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A write that moves nothing would loop forever, so it fails as a full device.
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace hvx::drv
