#pragma once
// Committing a range of memory with several threads at once. Backing fresh pages is mostly the
// kernel zeroing them (and, in a virtual machine, the host backing the guest's pages on their
// first touch); both go about as many times faster as there are cores doing it.
#include <cstddef>
#include <functional>

#include "platform/sysroot.h"

namespace hvx::mem {

// Commits one chunk; false when the system cannot back it.
using CommitChunk = std::function<bool(std::byte* address, size_t bytes)>;

// Commits [address, address + bytes) as chunks that end on multiples of `chunkBytes` (a huge page,
// so two threads never fault in the same one), handed out in address order to `threads` threads,
// the calling one among them. After a chunk fails no further chunk is started, and the answer is
// false. Fewer threads work when the system cannot start them all.
bool commitInParallel(std::byte* address, size_t bytes, size_t threads, size_t chunkBytes, const CommitChunk& commit);

// How many threads may commit at once: the processors the process may run on, bounded by the
// processor time its control groups allow (cgroup v2 cpu.max, v1 cpu.cfs_quota_us) and by `most`.
size_t commitThreadCount(const platform::SysRoot& root, size_t most);

}  // namespace hvx::mem
