#pragma once
// The processor's names as a live test can read them itself, independently of our library:
// the CPUID brand string (what the description and the pages show) and /proc/cpuinfo's
// "model name" (which some virtual machines set to something else). Header only, so any
// test can use it without linking.
#include <cpuid.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace hvx::testsupport {

// Leaves 0x80000002-0x80000004, cut at the first NUL and trimmed of blanks; "" when the
// processor has no brand string.
inline std::string cpuBrandString() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000004u) return {};
  char text[49] = {};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    uint32_t regs[4] = {};
    __cpuid(0x80000002u + leaf, regs[0], regs[1], regs[2], regs[3]);
    std::memcpy(text + leaf * 16, regs, sizeof regs);
  }
  std::string name(text);
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// /proc/cpuinfo's first "model name" ("" when it has none).
inline std::string procCpuinfoModelName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    std::string name = line.substr(line.find(':') + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    return name;
  }
  return {};
}

}  // namespace hvx::testsupport
