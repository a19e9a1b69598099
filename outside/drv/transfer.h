#pragma once
// Whole transfers over the kernels' BlockIo: retried after interruptions and short counts.
#include <cstddef>
#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

// Bytes moved; fewer than length only at the end of the file. -1 with errno on failure.
ssize_t readFully(BlockIo& io, int fd, unsigned char* buffer, size_t length, uint64_t offset);
ssize_t writeFully(BlockIo& io, int fd, const unsigned char* buffer, size_t length, uint64_t offset);

}  // namespace hvx::drv
