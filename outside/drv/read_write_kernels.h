#pragma once
// The read-write test kernels on one drive. Each throws DrvFailure with the reason when the
// drive fails the test or cannot be tested; no file is left behind in any outcome.
#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

// Writes a test file of sizeBytes, syncs it, reads it all back in order and compares.
void sequentialReadWrite(const platform::Drive& drive, int64_t sizeBytes, const DrvContext& context);

// Writes a test file of sizeBytes, syncs it, then reads readsNo blocks at random aligned
// offsets and compares each.
void randomReadWrite(const platform::Drive& drive, int64_t sizeBytes, int32_t readsNo, const DrvContext& context);

// Space the test leaves free beyond its file, so that a test never fills a file system.
uint64_t spaceReserve(uint64_t totalBytes);

}  // namespace hvx::drv
