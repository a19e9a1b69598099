/*
 * Finds the processor clock in whole MHz. measureProcessorSpeed first tries the time-stamp counter
 * over a timed sleep, then the kernel's nominal figure, then a busy wait on the millisecond tick.
 * The process priority is raised around all three attempts. Processors outside the measurable
 * vendor and family range go straight to the nominal figure, without the priority change.
 */
#include "hwdesc/processor_speed.h"

#include <cstdlib>
#include <string>

namespace hvx::hwdesc {
namespace {

constexpr int kSleepMillis = 300;
constexpr int64_t kBusyWaitMillis = 500;

uint32_t clampMhz(uint64_t mhz) { return mhz > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mhz); }

uint32_t counterMethod(TimeSource& time) {
  const auto startMicros = time.monotonicMicros();
  if (!startMicros) return 0;
  const uint64_t startCycles = time.timestampCounter();
  time.sleepMillis(kSleepMillis);
  const uint64_t endCycles = time.timestampCounter();
  const auto endMicros = time.monotonicMicros();
  if (!endMicros || *endMicros <= *startMicros) return 0;
  // The whole 64-bit counter: the difference never wraps on a fast processor.
  const uint64_t cycles = endCycles - startCycles;
  // Counter cycles per microsecond equal MHz: 900,000,000 cycles over 300,000 µs give 3000.
  return clampMhz(cycles / static_cast<uint64_t>(*endMicros - *startMicros));
}

uint32_t busyWaitMethod(TimeSource& time) {
  const int64_t first = time.tickMillis();
  int64_t start = first;
  // Spins until the tick has moved at least 2 ms from the first reading, so the timed span starts
  // just after a tick change.
  while ((start = time.tickMillis()) - first < 2) {
  }
  const uint64_t startCycles = time.timestampCounter();
  while (time.tickMillis() - start <= kBusyWaitMillis) {
  }
  const uint64_t cycles = time.timestampCounter() - startCycles;
  // Cycles over the 500 ms span divided by 500,000 give MHz: 1,500,000,000 cycles give 3000.
  return clampMhz(cycles / 500'000);
}

uint32_t kiloHertzFile(const platform::SysRoot& root, const char* path) {
  const auto khz = root.readInteger(path);
  // The files hold kHz, so 2400000 gives 2400; a missing, zero or negative value gives 0 and the
  // next source is tried.
  return khz && *khz > 0 ? clampMhz(static_cast<uint64_t>(*khz) / 1000) : 0;
}

}  // namespace

uint32_t nominalProcessorSpeed(const platform::SysRoot& root) {
  // The base clock, which the time-stamp counter runs at: intel_pstate and amd-pstate state
  // it. The highest frequency of other drivers may be a boost clock, so only acpi-cpufreq's
  // (which lists no boost states) stands in.
  if (uint32_t mhz = kiloHertzFile(root, "/sys/devices/system/cpu/cpu0/cpufreq/base_frequency")) return mhz;
  if (uint32_t mhz = kiloHertzFile(root, "/sys/devices/system/cpu/cpu0/cpufreq/amd_pstate_nominal_freq")) return mhz;
  if (root.readLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_driver").value_or("") == "acpi-cpufreq") {
    if (uint32_t mhz = kiloHertzFile(root, "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) return mhz;
  }
  const auto cpuinfo = root.readFile("/proc/cpuinfo", 256 * 1024);
  if (!cpuinfo) return 0;
  // The leading newline means the key must start a line after the first; only the first
  // processor's entry is read.
  const size_t key = cpuinfo->find("\ncpu MHz");
  if (key == std::string::npos) return 0;
  const size_t colon = cpuinfo->find(':', key);
  if (colon == std::string::npos) return 0;
  const double mhz = std::strtod(cpuinfo->c_str() + colon + 1, nullptr);
  // The value is truncated to whole MHz; anything outside the range gives 0.
  return mhz > 0 && mhz < 4.0e9 ? static_cast<uint32_t>(mhz) : 0;
}

uint32_t measureProcessorSpeed(const ProcessorIdentity& id, TimeSource& time, const platform::SysRoot& root) {
  const bool measurable = (id.isIntel() && id.family > 4) || (id.isAmd() && id.family > 5);
  if (!measurable) return nominalProcessorSpeed(root);
  time.raisePriority();
  uint32_t mhz = counterMethod(time);
  if (mhz == 0) mhz = nominalProcessorSpeed(root);
  if (mhz == 0) mhz = busyWaitMethod(time);
  time.restorePriority();
  return mhz;
}

}  // namespace hvx::hwdesc
