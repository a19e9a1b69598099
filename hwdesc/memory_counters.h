#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// The kernel's memory counters in bytes: /proc/meminfo, else the sums over the NUMA nodes'
// own meminfo files (where /proc is not mounted in full, as in some containers). The nodes
// keep no estimate of available memory and no swap, so free memory is then their free pages.
struct MemoryCounters {
  std::optional<uint64_t> total;
  std::optional<uint64_t> available;
  std::optional<uint64_t> swapTotal;
  std::optional<uint64_t> swapFree;
};

MemoryCounters readMemoryCounters(const platform::SysRoot& root);

// The value of a "Key:   1234 kB" line in bytes; nullopt when absent, malformed or too large.
std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key);

}  // namespace hvx::hwdesc
