#pragma once
// The kernels that work on a drive's device itself: the track count and the seek. The device
// is only ever opened for reading. Both throw DrvFailure with the reason.
#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

int32_t trackCount(const platform::Drive& drive, const DrvContext& context);

// Reads one block at the start of the track, straight from the device. Valid tracks are
// 0 to trackCount - 1.
void seekTrack(const platform::Drive& drive, int32_t track, const DrvContext& context);

// The seek on a device the caller has opened.
void seekTrackOn(DeviceReader& device, const platform::Drive& drive, int32_t track, BlockIo& io);

}  // namespace hvx::drv
