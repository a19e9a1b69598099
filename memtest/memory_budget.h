#pragma once
// How much memory the test may take: a share of what the system reports it can still give
// (MemAvailable), so that testing the blocks never calls the out-of-memory killer.
#include <cstdint>
#include <optional>

#include "platform/sysroot.h"

namespace hvx::mem {

// MemAvailable of /proc/meminfo in bytes; nullopt when the system does not report it.
std::optional<uint64_t> availableMemory(const platform::SysRoot& root);

// What the blocks may take of `available`: all but an eighth, and never the last 64 MiB.
uint64_t blockBudget(uint64_t available);

}  // namespace hvx::mem
