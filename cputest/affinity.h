#pragma once
// Pinning the calling thread to one processor core at a time and putting its CPU set back.
//
// Cores are counted from 1 over the CPU set the thread had before the library's first pin, in
// the machine's real topology: core k is the k-th core (ordered by its lowest logical CPU) that
// holds at least one of those CPUs, and pinning to it means its lowest such CPU. A saved CPU
// set is known to callers by a 32-bit handle.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::cpu {

using CpuList = std::vector<int>;  // logical CPU numbers, ascending

// Where the CPU set lives; the live one is the calling thread's, tests use a fake.
class AffinitySource {
 public:
  virtual ~AffinitySource() = default;
  virtual std::optional<CpuList> current() = 0;
  virtual bool apply(const CpuList& cpus) = 0;
};

// sched_getaffinity / sched_setaffinity of the calling thread.
class ThreadAffinity : public AffinitySource {
 public:
  std::optional<CpuList> current() override;
  bool apply(const CpuList& cpus) override;
};

// "0-3,8,10-11" -> {0,1,2,3,8,10,11}; malformed parts are skipped.
CpuList parseCpuList(std::string_view text);

// One CPU per core, in core order: for each core that holds CPUs of `allowed`, the lowest of
// them. Siblings come from /sys/devices/system/cpu/cpuN/topology/thread_siblings_list; a CPU
// whose siblings cannot be read counts as a core of its own.
CpuList coreRepresentatives(const platform::SysRoot& sys, const CpuList& allowed);

class AffinityKeeper {
 public:
  AffinityKeeper(AffinitySource& source, const platform::SysRoot& sys);

  // Saves the thread's CPU set (while the keeper holds a pin: the set from before it) and
  // returns its handle, 0 when the set cannot be read.
  int32_t saveCurrent();
  // Pins to core `core` (from 1). False, with the CPU set unchanged, for a core that does not
  // exist or when the system refuses.
  bool pinToCore(int32_t core);
  // Puts back the set saved under `handle`. False for an unknown handle or a refusal.
  bool restore(int32_t handle);

  // The cores pinToCore counts over, as their representative CPUs.
  CpuList cores();

 private:
  std::optional<CpuList> baseLocked();

  std::mutex mutex_;
  AffinitySource& source_;
  const platform::SysRoot& sys_;
  bool pinned_ = false;
  CpuList base_;                  // the set before the first pin, while pinned_
  std::vector<CpuList> saved_;    // handle = index + 1
};

// The process-wide keeper on the live thread affinity and the system's SysRoot.
AffinityKeeper& liveAffinityKeeper();

}  // namespace hvx::cpu
