#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

enum class SmtSupport {
  Unknown,        // the kernel does not say
  NotSupported,   // the processor has no simultaneous multithreading
  Available,      // supported (on, or switched off in the firmware or by the kernel)
};

// Packages, cores and logical processors as the kernel counted them, read from
// /sys/devices/system/cpu/cpuN/topology. No thread has to be pinned to count, and the
// counts hold for processors of every vendor.
struct CpuTopology {
  int logical = 0;
  int cores = 0;
  int packages = 0;
  // The largest number of online logical processors sharing one core. A hybrid processor
  // (cores with two threads beside cores with one) or a machine with one thread offline
  // still runs two threads per core where it can, as the kernel's sibling lists show.
  int threadsPerCore = 0;
  SmtSupport smt = SmtSupport::Unknown;

  bool counted() const { return logical > 0 && cores > 0 && packages > 0; }
  int coresPerPackage() const { return counted() ? cores / packages : 1; }
  int logicalPerCore() const { return counted() ? threadsPerCore : 1; }
};

// CPU numbers from a kernel list such as "0-3,6,8-9"; nullopt when malformed.
std::optional<std::vector<int>> parseCpuList(std::string_view text);

// The processors the system runs on (/sys/devices/system/cpu/online); nullopt when unknown.
std::optional<int> onlineProcessorCount(const platform::SysRoot& root);

CpuTopology readCpuTopology(const platform::SysRoot& root);

}  // namespace hvx::hwdesc
