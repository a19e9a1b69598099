#pragma once
// How much memory the test may take: a share of what the system can still give, so that
// testing the blocks never calls the out-of-memory killer. What the system can give is the
// smaller of MemAvailable and the room left in the process's control group (a container or a
// service with a memory limit sees its own limit, not the machine's).
#include <cstdint>
#include <optional>

#include "platform/sysroot.h"

namespace hvx::mem {

// MemAvailable of /proc/meminfo in bytes; nullopt when the system does not report it.
std::optional<uint64_t> availableMemory(const platform::SysRoot& root);

// The room left under the memory limits of the process's control group and of every group
// above it (cgroup v2: memory.max − memory.current; v1: memory.limit_in_bytes −
// memory.usage_in_bytes); nullopt when no group sets a limit.
std::optional<uint64_t> controlGroupRoom(const platform::SysRoot& root);

// The smaller of the two; nullopt when neither is known.
std::optional<uint64_t> obtainableMemory(const platform::SysRoot& root);

// What the blocks may take of `available`: all but an eighth, and never the last 64 MiB.
uint64_t blockBudget(uint64_t available);

// What the blocks may take now on the machine this process runs on: blockBudget of what its own
// /proc/meminfo and control groups say it can give, whatever system tree HVX_SYSROOT describes
// (the memory is taken from this machine, so only its limits can bound it); nullopt when
// neither is known.
std::optional<uint64_t> runningMachineBlockBudget();

}  // namespace hvx::mem
