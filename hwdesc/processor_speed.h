#pragma once
#include <cstdint>

#include "hwdesc/processor_identity.h"
#include "hwdesc/time_source.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// Clock speed in whole MHz from the time-stamp counter over a 300 ms sleep timed with the
// monotonic clock; the nominal speed the kernel reports when that gives nothing, then a
// 500 ms busy wait. Processors whose counter is not trusted give the nominal speed only.
// 0 when no method gives a speed.
uint32_t measureProcessorSpeed(const ProcessorIdentity& id, TimeSource& time, const platform::SysRoot& root);

// The speed the kernel states: cpufreq's base or highest frequency, else "cpu MHz" of the
// first processor in /proc/cpuinfo. 0 when none is readable.
uint32_t nominalProcessorSpeed(const platform::SysRoot& root);

}  // namespace hvx::hwdesc
