#pragma once
#include "runtime/last_error.h"

namespace hvx::cpu {

// The library's one process-wide last error: code, description and the export that recorded it.
LastErrorRecord& cpuLastError();

}  // namespace hvx::cpu
