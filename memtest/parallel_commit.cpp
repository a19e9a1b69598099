/*
 * Commits a memory range with several threads and decides how many threads to use.
 * commitInParallel cuts the range at multiples of chunkBytes, and every worker, the caller among
 * them, claims the next chunk index from a shared atomic counter until the chunks run out or a
 * commit fails. commitThreadCount starts from the processors in the affinity mask and lowers that
 * to the whole processors the cpu control groups' quotas allow. It then clamps the count to
 * between 1 and `most`.
 */
#include "memtest/parallel_commit.h"

#include <sched.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "memtest/control_group.h"

namespace hvx::mem {
namespace {

// Whole processors of `quota` per `period` microseconds, rounded up; nullopt without a limit.
std::optional<size_t> processorsOf(std::optional<uint64_t> quota, std::optional<uint64_t> period) {
  // A zero period is taken as no limit, which also keeps the division below from dividing by zero.
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounds up and never goes below one: a quota of 150000 over a period of 100000 gives 2, and a
  // quota of 50000 gives 1.
  return static_cast<size_t>(std::max<uint64_t>(1, (*quota + *period - 1) / *period));
}

// The smallest number of processors any of the process's groups allows; nullopt without a limit.
std::optional<size_t> controlGroupProcessors(const platform::SysRoot& root) {
  const ControlGroupFolders folders = controlGroupFolders(root, "cpu");
  std::optional<size_t> least;
  auto take = [&least](std::optional<size_t> n) {
    // Keeps the smallest count over every group of both hierarchies.
    if (n) least = least ? std::min(*least, *n) : *n;
  };
  for (const std::string& folder : folders.unified) {
    // "quota period" or "max period"
    const auto text = root.readFile(folder + "cpu.max", 64);
    if (!text) continue;
    // The text before the blank is the quota and the text after it is the period.
    const size_t blank = text->find(' ');
    if (blank == std::string::npos) continue;
    take(processorsOf(wholeNumber(std::string_view(*text).substr(0, blank)),
                      wholeNumber(std::string_view(*text).substr(blank + 1))));
  }
  for (const std::string& folder : folders.controller) {
    const auto quota = root.readFile(folder + "cpu.cfs_quota_us", 64);   // -1 without a limit
    const auto period = root.readFile(folder + "cpu.cfs_period_us", 64);
    if (quota && period) take(processorsOf(wholeNumber(*quota), wholeNumber(*period)));
  }
  return least;
}

size_t affinityProcessors() {
  cpu_set_t set;
  // CPU_COUNT counts the processors in the affinity mask; the result is at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
  return static_cast<size_t>(std::max(1, get_nprocs()));   // more processors than the set can hold
}

}  // namespace

bool commitInParallel(std::byte* address, size_t bytes, size_t threads, size_t chunkBytes, const CommitChunk& commit) {
  if (bytes == 0) return true;
  const auto begin = reinterpret_cast<uintptr_t>(address);
  const auto end = begin + bytes;
  // Chunk i covers chunkBytes from firstBoundary + i·chunkBytes, clipped to the range. With 2 MiB
  // chunks and a range from 3 MiB to 9 MiB, the boundary is 2 MiB and chunks = (9 − 2 + 2 − 1) / 2
  // = 4. The first chunk is clipped to 3–4 MiB and the last to 8–9 MiB.
  const uintptr_t firstBoundary = begin / chunkBytes * chunkBytes;
  const size_t chunks = (end - firstBoundary + chunkBytes - 1) / chunkBytes;

  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // The flag is checked only before a chunk is claimed, so chunks already claimed still finish
    // after a failure, but no new ones start.
    while (!failed.load(std::memory_order_relaxed)) {
      // fetch_add hands each index to exactly one thread, so each chunk is committed by one thread
      // only.
      const size_t i = next.fetch_add(1);
      if (i >= chunks) return;
      const uintptr_t from = std::max(begin, firstBoundary + i * chunkBytes);
      const uintptr_t to = std::min(end, firstBoundary + (i + 1) * chunkBytes);
      if (!commit(reinterpret_cast<std::byte*>(from), to - from)) failed.store(true);
    }
  };
  std::vector<std::thread> helpers;
  // No more threads than chunks. The loop starts at 1 because the calling thread is the remaining
  // worker.
  const size_t wanted = std::min(threads, chunks);
  for (size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;   // the calling thread and those started do the work
    }
  }
  // The caller works too, so the range is still committed when no helper could be started.
  work();
  // Every helper is joined before the flag is read, so a failure in any of them shows in the
  // result.
  for (std::thread& helper : helpers) helper.join();
  return !failed.load();
}

size_t commitThreadCount(const platform::SysRoot& root, size_t most) {
  size_t count = affinityProcessors();
  if (const auto allowed = controlGroupProcessors(root)) count = std::min(count, *allowed);
  // Gives at least one thread even when `most` is 0.
  return std::max<size_t>(1, std::min(count, most));
}

}  // namespace hvx::mem
