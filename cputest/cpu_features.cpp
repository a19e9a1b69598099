#include "cputest/cpu_features.h"

#include <cpuid.h>

#include <mutex>
#include <optional>

namespace hvx::cpu {

namespace {
constexpr unsigned kEdxMmx = 1u << 23;
constexpr unsigned kEcxSsse3 = 1u << 9;
constexpr unsigned kEdxLongMode = 1u << 29;

std::mutex gOverrideMutex;
std::optional<CpuFeatures> gOverride;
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

CpuFeatures cpuFeatures() {
  {
    std::lock_guard lock(gOverrideMutex);
    if (gOverride) return *gOverride;
  }
  static const CpuFeatures detected = detectCpuFeatures();
  return detected;
}

void overrideCpuFeatures(const CpuFeatures* fake) {
  std::lock_guard lock(gOverrideMutex);
  if (fake)
    gOverride = *fake;
  else
    gOverride.reset();
}

}  // namespace hvx::cpu
