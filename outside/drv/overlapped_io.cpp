/*
 * Runs the library's file transfers through the kernel's asynchronous I/O, with a fixed ring of
 * kMaxInFlight slots: startTransfer fills the slot after the oldest pending one and submits it,
 * and finishTransfer always ends the oldest, so transfers finish in the order they were started.
 * Where the context cannot be set up or a submission is refused, the transfer runs at once with
 * readFully or writeFully and its slot is only marked done. A short asynchronous transfer is
 * completed the ordinary way. endCall drains the ring between library calls.
 */
#include "outside/drv/overlapped_io.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "outside/drv/transfer.h"

namespace hvx::drv {
namespace {

// The kernel calls are made through syscall() directly; each returns -1 and sets errno on failure.
long ioSetup(unsigned events, aio_context_t* context) { return ::syscall(SYS_io_setup, events, context); }
long ioDestroy(aio_context_t context) { return ::syscall(SYS_io_destroy, context); }
long ioSubmit(aio_context_t context, long count, iocb** blocks) { return ::syscall(SYS_io_submit, context, count, blocks); }
long ioGetEvents(aio_context_t context, long least, long most, io_event* events) {
  // A null timeout waits without limit until at least `least` events have arrived.
  return ::syscall(SYS_io_getevents, context, least, most, events, nullptr);
}

}  // namespace

OverlappedIo::~OverlappedIo() {
  // Transfers still running must end before their buffers can go.
  while (transferPending()) finishTransfer();
  if (context_ != 0) ioDestroy(context_);
}

// The failure to get a context is kept only for the rest of one call; clearing it lets the next
// call try io_setup again.
void OverlappedIo::endCall() {
  while (transferPending()) finishTransfer();
  if (context_ == 0) unavailable_ = false;
}

bool OverlappedIo::ready() {
  if (context_ != 0) return true;
  if (unavailable_) return false;
  aio_context_t context = 0;
  // The context is set up lazily on first use; a refusal stops every later attempt until endCall.
  if (ioSetup(kMaxInFlight, &context) != 0) {
    unavailable_ = true;  // not in this kernel, or refused to this process
    return false;
  }
  context_ = context;
  return true;
}

void OverlappedIo::startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset) {
  const size_t pending = transfersPending();
  if (pending == kMaxInFlight) throw std::logic_error("too many transfers in flight");
  // The ring index counts forward from the oldest slot: with first_ 3 and 2 pending, the slot used
  // is (3 + 2) % kMaxInFlight.
  Slot& slot = slots_[(first_ + pending) % kMaxInFlight];
  slot.direction = direction;
  slot.fd = fd;
  slot.buffer = buffer;
  slot.length = length;
  slot.offset = offset;
  slot.done = false;
  bool submitted = false;
  if (ready()) {
    std::memset(&slot.block, 0, sizeof slot.block);
    // The completion event carries this address back, so awaitSlot can mark the right slot even
    // when events arrive out of order.
    slot.block.aio_data = reinterpret_cast<uint64_t>(&slot);
    slot.block.aio_lio_opcode = direction == Direction::kRead ? IOCB_CMD_PREAD : IOCB_CMD_PWRITE;
    slot.block.aio_fildes = static_cast<uint32_t>(fd);
    slot.block.aio_buf = reinterpret_cast<uint64_t>(buffer);
    slot.block.aio_nbytes = length;
    slot.block.aio_offset = static_cast<int64_t>(offset);
    iocb* blocks[1] = {&slot.block};
    submitted = ioSubmit(context_, 1, blocks) == 1;
  }
  if (!submitted) {
    // errno is kept beside the result so that finishTransfer can restore it when this slot is
    // finished later.
    slot.result = direction == Direction::kRead ? readFully(*this, fd, buffer, length, offset)
                                                : writeFully(*this, fd, buffer, length, offset);
    slot.error = errno;
    slot.done = true;
  }
  // Transfers done at once are counted as pending too, so finishTransfer still hands results back
  // in start order.
  setPending(pending + 1);
}

bool OverlappedIo::awaitSlot(Slot& slot) {
  io_event events[kMaxInFlight];
  while (!slot.done) {
    // One wait may also end other slots; they are marked done here and later finish without
    // waiting.
    const long got = ioGetEvents(context_, 1, static_cast<long>(kMaxInFlight), events);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (long i = 0; i < got; ++i) {
      Slot& ended = *reinterpret_cast<Slot*>(events[i].data);
      ended.done = true;
      ended.result = events[i].res < 0 ? -1 : static_cast<ssize_t>(events[i].res);
      ended.error = events[i].res < 0 ? static_cast<int>(-events[i].res) : 0;
    }
  }
  return true;
}

ssize_t OverlappedIo::finishTransfer() {
  const size_t pending = transfersPending();
  if (pending == 0) throw std::logic_error("no transfer in flight");
  Slot& slot = slots_[first_];
  if (!awaitSlot(slot)) {
    // The kernel cannot say how the transfers ended. Tearing the context down waits for every
    // one of them, so no buffer is written after its owner lets it go; all count as failed.
    const int error = errno;
    ioDestroy(context_);
    context_ = 0;
    // Setting this sends the rest of this call's transfers down the synchronous path.
    unavailable_ = true;
    for (size_t i = 0; i < pending; ++i) {
      Slot& lost = slots_[(first_ + i) % kMaxInFlight];
      if (lost.done) continue;
      lost.done = true;
      lost.result = -1;
      lost.error = error;
    }
  }
  first_ = (first_ + 1) % kMaxInFlight;
  setPending(pending - 1);
  if (slot.result < 0) {
    errno = slot.error;
    return -1;
  }
  const size_t done = static_cast<size_t>(slot.result);
  // A read of 0 bytes is the end of the file and is returned as it is. For a 4 MiB write that
  // completed 1 MiB, the remaining 3 MiB are written from offset + 1 MiB.
  if (done == slot.length || (slot.direction == Direction::kRead && done == 0)) return slot.result;
  // A short transfer: the rest the ordinary way.
  const ssize_t rest = slot.direction == Direction::kRead
                           ? readFully(*this, slot.fd, slot.buffer + done, slot.length - done, slot.offset + done)
                           : writeFully(*this, slot.fd, slot.buffer + done, slot.length - done, slot.offset + done);
  if (rest < 0) return -1;
  return static_cast<ssize_t>(done + static_cast<size_t>(rest));
}

}  // namespace hvx::drv
