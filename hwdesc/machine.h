#pragma once
#include "hwdesc/cpuid_source.h"
#include "hwdesc/device_probe.h"
#include "hwdesc/time_source.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// Everything a description writer reads the machine through. The exported functions use
// the running machine; tests put fixture machines in its place.
struct Machine {
  const platform::SysRoot& root;
  const CpuidSource& cpuid;
  TimeSource& time;
  DeviceProbe& devices;
};

// Runs fn with the running machine (the process-wide SysRoot, the CPUID instruction, the
// real clocks and devices).
template <typename Fn>
decltype(auto) withLiveMachine(Fn&& fn) {
  const platform::SysRoot& root = platform::SysRoot::system();
  HardwareCpuid cpuid;
  LiveTimeSource time;
  LiveDeviceProbe devices(root);
  Machine machine{root, cpuid, time, devices};
  return fn(machine);
}

}  // namespace hvx::hwdesc
