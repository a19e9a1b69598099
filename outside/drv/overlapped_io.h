#pragma once
// The system's block I/O with overlapped transfers: started transfers go to the kernel's
// asynchronous I/O, several at a time, and run while the caller builds or checks other pieces
// of data. Where asynchronous I/O is not available a transfer runs at once instead.
// One object serves one kernel call at a time; the library keeps it from call to call.
#include <linux/aio_abi.h>

#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

class OverlappedIo : public BlockIo {
 public:
  OverlappedIo() = default;
  ~OverlappedIo() override;
  OverlappedIo(const OverlappedIo&) = delete;
  OverlappedIo& operator=(const OverlappedIo&) = delete;

  void startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset) override;
  ssize_t finishTransfer() override;

  // At the end of a call: where asynchronous I/O was not to be had, the next call asks again.
  void endCall();

 private:
  // One transfer in flight (or, where it could not be submitted, already done).
  struct Slot {
    iocb block{};
    Direction direction = Direction::kRead;
    int fd = -1;
    unsigned char* buffer = nullptr;
    size_t length = 0;
    uint64_t offset = 0;
    bool done = false;
    ssize_t result = 0;
    int error = 0;
  };

  bool ready();
  // Collects completions until the slot's transfer has ended. False when the kernel fails.
  bool awaitSlot(Slot& slot);

  aio_context_t context_ = 0;
  bool unavailable_ = false;
  Slot slots_[kMaxInFlight];
  size_t first_ = 0;  // the oldest pending slot
};

}  // namespace hvx::drv
