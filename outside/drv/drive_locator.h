#pragma once
#include <cstdint>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

// The drive with index (A: = 0) in the platform's drive map. Throws DrvFailure.
platform::Drive locateDrive(int32_t index, const platform::SysRoot& root);

}  // namespace hvx::drv
