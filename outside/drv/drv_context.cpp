/*
 * Gives the system's default seams: positioned reads and writes by pread/pwrite, transfers that
 * run at once when started and hold their outcomes until finished, oldest first, free space by
 * fstatvfs, and texts for drives and errno values.
 */
#include "outside/drv/drv_context.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outside/drv/transfer.h"

namespace hvx::drv {

ssize_t BlockIo::readAt(int fd, void* buffer, size_t length, off_t offset) {
  return ::pread(fd, buffer, length, offset);
}

ssize_t BlockIo::writeAt(int fd, const void* buffer, size_t length, off_t offset) {
  return ::pwrite(fd, buffer, length, offset);
}

void BlockIo::startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset) {
  if (pending_ == kMaxInFlight) throw std::logic_error("too many transfers in flight");
  const ssize_t result = direction == Direction::kRead ? readFully(*this, fd, buffer, length, offset)
                                                       : writeFully(*this, fd, buffer, length, offset);
  // Keeps the result with its errno in the ring slot after the newest pending one; with first_ 3
  // and two pending, that slot is (3 + 2) % 4 = 1.
  outcomes_[(first_ + pending_) % kMaxInFlight] = Outcome{result, errno};
  ++pending_;
}

ssize_t BlockIo::finishTransfer() {
  if (pending_ == 0) throw std::logic_error("no transfer in flight");
  const Outcome outcome = outcomes_[first_];
  first_ = (first_ + 1) % kMaxInFlight;
  --pending_;
  // Puts back the errno the transfer left, so the caller reads it as if the transfer had just
  // ended.
  errno = outcome.error;
  return outcome.result;
}

std::optional<FileSystemSpace> SpaceProbe::spaceOf(int folder) const {
  struct statvfs info {};
  if (::fstatvfs(folder, &info) != 0) return std::nullopt;
  FileSystemSpace space;
  // 64-bit products: a file system with terabytes free is no overflow.
  space.availableBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
  space.totalBytes = static_cast<uint64_t>(info.f_blocks) * static_cast<uint64_t>(info.f_frsize);
  space.readOnly = (info.f_flag & ST_RDONLY) != 0;
  return space;
}

std::string driveLabel(const platform::Drive& drive) {
  return std::string("drive ") + drive.letter + ":";
}

std::string systemText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in buffer.
  return std::string(::strerror_r(error, buffer, sizeof buffer));
}

}  // namespace hvx::drv
