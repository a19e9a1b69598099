#include "cputest/cpu_features.h"

#include <cpuid.h>

#include <atomic>

namespace hvx::cpu {

namespace {
constexpr unsigned kEdxMmx = 1u << 23;
constexpr unsigned kEcxSsse3 = 1u << 9;
constexpr unsigned kEdxLongMode = 1u << 29;

// The fake a test set, if any. Read without a lock: the exports ask on every call, on any
// thread, and a lock held there could be left held in a forked child.
CpuFeatures gFake;
std::atomic<const CpuFeatures*> gOverride{nullptr};
}  // namespace

CpuFeatures detectCpuFeatures() {
  CpuFeatures features;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    features.mmx = (edx & kEdxMmx) != 0;
    features.ssse3 = (ecx & kEcxSsse3) != 0;
  }
  // The long-mode bit only counts when the extended leaf that holds it exists.
  if (__get_cpuid_max(0x80000000u, nullptr) > 0x80000000u &&
      __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) {
    features.longMode = (edx & kEdxLongMode) != 0;
  }
  return features;
}

namespace {
// Read when the library is loaded, so no call waits for another thread's first reading (a
// child forked meanwhile would wait for ever).
const CpuFeatures gDetected = detectCpuFeatures();
}  // namespace

CpuFeatures cpuFeatures() {
  const CpuFeatures* fake = gOverride.load(std::memory_order_acquire);
  return fake ? *fake : gDetected;
}

void overrideCpuFeatures(const CpuFeatures* fake) {
  gOverride.store(nullptr, std::memory_order_release);
  if (fake == nullptr) return;
  gFake = *fake;
  gOverride.store(&gFake, std::memory_order_release);
}

}  // namespace hvx::cpu
