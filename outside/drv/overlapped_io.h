#pragma once
// The system's block I/O with overlapped transfers: a started transfer goes to the kernel's
// asynchronous I/O and runs while the caller builds or checks the next piece of data. Where
// asynchronous I/O is not available it falls back to transfers that run at once.
// One object serves one kernel call at a time.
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

 private:
  bool ready();

  uint64_t context_ = 0;  // the kernel's aio_context_t
  bool unavailable_ = false;
  bool submitted_ = false;  // the pending transfer is in the kernel's hands
  Direction direction_ = Direction::kRead;
  int fd_ = -1;
  unsigned char* buffer_ = nullptr;
  size_t length_ = 0;
  uint64_t offset_ = 0;
};

}  // namespace hvx::drv
