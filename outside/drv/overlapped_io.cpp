#include "outside/drv/overlapped_io.h"

#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "outside/drv/transfer.h"

namespace hvx::drv {
namespace {

long ioSetup(unsigned events, aio_context_t* context) { return ::syscall(SYS_io_setup, events, context); }
long ioDestroy(aio_context_t context) { return ::syscall(SYS_io_destroy, context); }
long ioSubmit(aio_context_t context, long count, iocb** blocks) { return ::syscall(SYS_io_submit, context, count, blocks); }
long ioGetEvents(aio_context_t context, long least, long most, io_event* events) {
  return ::syscall(SYS_io_getevents, context, least, most, events, nullptr);
}

}  // namespace

OverlappedIo::~OverlappedIo() {
  // A transfer still running must end before its buffer can go.
  if (transferPending()) finishTransfer();
  if (context_ != 0) ioDestroy(context_);
}

bool OverlappedIo::ready() {
  if (context_ != 0) return true;
  if (unavailable_) return false;
  aio_context_t context = 0;
  if (ioSetup(1, &context) != 0) {
    unavailable_ = true;  // not in this kernel, or refused to this process
    return false;
  }
  context_ = context;
  return true;
}

void OverlappedIo::startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset) {
  direction_ = direction;
  fd_ = fd;
  buffer_ = buffer;
  length_ = length;
  offset_ = offset;
  submitted_ = false;
  if (ready()) {
    iocb block;
    std::memset(&block, 0, sizeof block);
    block.aio_lio_opcode = direction == Direction::kRead ? IOCB_CMD_PREAD : IOCB_CMD_PWRITE;
    block.aio_fildes = static_cast<uint32_t>(fd);
    block.aio_buf = reinterpret_cast<uint64_t>(buffer);
    block.aio_nbytes = length;
    block.aio_offset = static_cast<int64_t>(offset);
    iocb* blocks[1] = {&block};
    // The kernel copies the control block at submission.
    submitted_ = ioSubmit(static_cast<aio_context_t>(context_), 1, blocks) == 1;
  }
  if (!submitted_) {
    BlockIo::startTransfer(direction, fd, buffer, length, offset);
    return;
  }
  setPending(true);
}

ssize_t OverlappedIo::finishTransfer() {
  if (!submitted_) return BlockIo::finishTransfer();
  submitted_ = false;
  setPending(false);
  io_event event{};
  long got;
  do {
    got = ioGetEvents(static_cast<aio_context_t>(context_), 1, 1, &event);
  } while (got < 0 && errno == EINTR);
  if (got != 1) return -1;
  if (event.res < 0) {
    errno = static_cast<int>(-event.res);
    return -1;
  }
  size_t done = static_cast<size_t>(event.res);
  if (done == length_ || (direction_ == Direction::kRead && done == 0)) return static_cast<ssize_t>(done);
  // A short transfer: the rest the ordinary way.
  const ssize_t rest = direction_ == Direction::kRead
                           ? readFully(*this, fd_, buffer_ + done, length_ - done, offset_ + done)
                           : writeFully(*this, fd_, buffer_ + done, length_ - done, offset_ + done);
  if (rest < 0) return -1;
  return static_cast<ssize_t>(done + static_cast<size_t>(rest));
}

}  // namespace hvx::drv
