#pragma once
#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

// The drive with index (A: = 0) in a drive map. Throws DrvFailure.
platform::Drive driveAt(const platform::DriveMap& map, int32_t index);

// The same in a drive map built now.
platform::Drive locateDrive(int32_t index, const platform::SysRoot& root);

}  // namespace hvx::drv
