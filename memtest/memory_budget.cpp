#include "memtest/memory_budget.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace hvx::mem {

std::optional<uint64_t> availableMemory(const platform::SysRoot& root) {
  const auto meminfo = root.readFile("/proc/meminfo");
  if (!meminfo) return std::nullopt;
  std::istringstream lines(*meminfo);
  std::string key;
  uint64_t kilobytes = 0;
  while (lines >> key) {
    if (key == "MemAvailable:" && lines >> kilobytes) return kilobytes * 1024;
    lines.ignore(1 << 12, '\n');
  }
  return std::nullopt;
}

uint64_t blockBudget(uint64_t available) {
  constexpr uint64_t kReserve = 64ull << 20;
  const uint64_t keep = std::max(available / 8, kReserve);
  return available > keep ? available - keep : 0;
}

}  // namespace hvx::mem
