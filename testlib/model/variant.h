#pragma once
// The test library speaks of variants where values travel without a fixed type (parameter
// values, CDevice's step, the engine's variant arguments); they are the run time's.
#include "runtime/variant.h"

namespace hvxtest {
using Variant = hvx::Variant;
}  // namespace hvxtest
