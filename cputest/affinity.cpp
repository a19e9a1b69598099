/*
 * Reads and sets the calling thread's CPU mask, parses kernel CPU-list text, and groups allowed
 * CPUs by core from sysfs sibling lists. AffinityKeeper builds pin, save and restore on top of an
 * AffinitySource. The first successful pin stores the set from before it in base_, so later pins,
 * saves and core counts keep working from that set until restore clears it. Each public keeper
 * method takes mutex_ before calling baseLocked, which expects it held.
 */
#include "cputest/affinity.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <string>

namespace hvx::cpu {

namespace {

// Upper bound for the mask buffer that current() doubles from CPU_SETSIZE, and for CPU numbers in
// ranges and in apply().
constexpr int kMaxCpus = 1 << 16;

// Owns a dynamically sized cpu_set_t. set may be null when allocation fails, so every user checks
// it. Copying is deleted so the set is freed only once.
struct CpuSetBuffer {
  explicit CpuSetBuffer(int cpus) : count(cpus), set(CPU_ALLOC(cpus)), size(CPU_ALLOC_SIZE(cpus)) {
    if (set) CPU_ZERO_S(size, set);
  }
  ~CpuSetBuffer() {
    if (set) CPU_FREE(set);
  }
  CpuSetBuffer(const CpuSetBuffer&) = delete;
  CpuSetBuffer& operator=(const CpuSetBuffer&) = delete;
  int count;
  cpu_set_t* set;
  size_t size;
};

// The whole text must be one non-negative int: "", "3x" and "-1" all give nullopt.
std::optional<int> parseNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<CpuList> ThreadAffinity::current() {
  // The kernel refuses a buffer smaller than its own CPU mask: grow until it fits.
  for (int cpus = CPU_SETSIZE; cpus <= kMaxCpus; cpus *= 2) {
    CpuSetBuffer buffer(cpus);
    if (!buffer.set) return std::nullopt;
    if (sched_getaffinity(0, buffer.size, buffer.set) == 0) {
      CpuList list;
      for (int cpu = 0; cpu < cpus; ++cpu)
        if (CPU_ISSET_S(cpu, buffer.size, buffer.set)) list.push_back(cpu);
      return list;
    }
    // Only EINVAL means the buffer is too small. Any other error ends the search.
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

bool ThreadAffinity::apply(const CpuList& cpus) {
  if (cpus.empty()) return false;
  const int highest = *std::max_element(cpus.begin(), cpus.end());
  if (highest < 0 || highest >= kMaxCpus) return false;
  // The buffer is never smaller than CPU_SETSIZE and always holds the highest CPU, e.g. {0, 5000}
  // gets room for 5001.
  CpuSetBuffer buffer(std::max<int>(highest + 1, CPU_SETSIZE));
  if (!buffer.set) return false;
  for (int cpu : cpus) CPU_SET_S(cpu, buffer.size, buffer.set);
  return sched_setaffinity(0, buffer.size, buffer.set) == 0;
}

// Example: " 3,1-2, 2 ,x" splits into "3", "1-2", "2" and "x". "x" is skipped and {3,1,2,2} sorts
// and dedupes to {1,2,3}.
CpuList parseCpuList(std::string_view text) {
  CpuList cpus;
  text = trimmed(text);
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t dash = part.find('-');
    if (dash == std::string_view::npos) {
      if (auto cpu = parseNumber(part)) cpus.push_back(*cpu);
      continue;
    }
    const auto first = parseNumber(part.substr(0, dash));
    const auto last = parseNumber(part.substr(dash + 1));
    // Reversed ranges such as "5-3", and ranges reaching kMaxCpus, are dropped whole.
    if (!first || !last || *last < *first || *last >= kMaxCpus) continue;
    for (int cpu = *first; cpu <= *last; ++cpu) cpus.push_back(cpu);
  }
  std::sort(cpus.begin(), cpus.end());
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  return cpus;
}

// Example: allowed {0,1,4}, where cpu0 and cpu4 list siblings "0,4" and cpu1 lists "1,5". Keys 0
// and 1 keep 0 and 1, so the result is {0,1}. The map orders the output by key.
CpuList coreRepresentatives(const platform::SysRoot& sys, const CpuList& allowed) {
  // Core key: the lowest CPU sharing the core; per core keep the lowest allowed CPU.
  std::map<int, int> representativeByCore;
  for (int cpu : allowed) {
    int core = cpu;
    const std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list";
    if (const auto siblings = sys.readLine(path)) {
      const CpuList list = parseCpuList(*siblings);
      if (!list.empty()) core = list.front();
    }
    auto [it, inserted] = representativeByCore.emplace(core, cpu);
    if (!inserted) it->second = std::min(it->second, cpu);
  }
  CpuList cores;
  for (const auto& [core, cpu] : representativeByCore) cores.push_back(cpu);
  return cores;
}

AffinityKeeper::AffinityKeeper(AffinitySource& source, const platform::SysRoot& sys) : source_(source), sys_(sys) {}

// While pinned, this reports the set from before the pin rather than the single pinned CPU.
std::optional<CpuList> AffinityKeeper::baseLocked() {
  if (pinned_) return base_;
  return source_.current();
}

int32_t AffinityKeeper::saveCurrent() {
  std::lock_guard lock(mutex_);
  const std::optional<CpuList> set = baseLocked();
  if (!set || set->empty()) return 0;
  // The same set keeps its handle, so repeated saves do not pile up.
  const auto found = std::find(saved_.begin(), saved_.end(), *set);
  // Handles are index + 1, so 0 stays the failure value.
  if (found != saved_.end()) return static_cast<int32_t>(found - saved_.begin()) + 1;
  saved_.push_back(*set);
  return static_cast<int32_t>(saved_.size());
}

CpuList AffinityKeeper::cores() {
  std::lock_guard lock(mutex_);
  const std::optional<CpuList> set = baseLocked();
  return set ? coreRepresentatives(sys_, *set) : CpuList{};
}

bool AffinityKeeper::pinToCore(int32_t core) {
  std::lock_guard lock(mutex_);
  const std::optional<CpuList> base = baseLocked();
  if (!base || core < 1) return false;
  const CpuList cores = coreRepresentatives(sys_, *base);
  if (static_cast<size_t>(core) > cores.size()) return false;
  // The pin is applied before any state changes, so a refusal leaves pinned_ and base_ as they
  // were.
  if (!source_.apply({cores[static_cast<size_t>(core) - 1]})) return false;
  base_ = *base;
  pinned_ = true;
  return true;
}

bool AffinityKeeper::restore(int32_t handle) {
  std::lock_guard lock(mutex_);
  if (handle < 1 || static_cast<size_t>(handle) > saved_.size()) return false;
  if (!source_.apply(saved_[static_cast<size_t>(handle) - 1])) return false;
  // Once restored, baseLocked reads the live set again.
  pinned_ = false;
  base_.clear();
  return true;
}

AffinityKeeper& liveAffinityKeeper() {
  // Function-local statics are built on the first call.
  static ThreadAffinity source;
  static AffinityKeeper keeper(source, platform::SysRoot::system());
  return keeper;
}

}  // namespace hvx::cpu
