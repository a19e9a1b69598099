/*
 * Reads the kernel's memory counters and turns meminfo-style lines into byte counts. meminfoBytes
 * scans for the first line with the given key and parses its value. readMemoryCounters applies it
 * to /proc/meminfo, or, when that file cannot be read, to each NUMA node's meminfo, adding the
 * nodes' values with saturation.
 */
#include "hwdesc/memory_counters.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace hvx::hwdesc {

std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key) {
  size_t at = 0;
  while (at < meminfo.size()) {
    const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    // Node files start each line with "Node <n> ".
    if (line.substr(0, 5) == "Node ") {
      const size_t blank = line.find(' ', 5);
      if (blank == std::string_view::npos) continue;
      line.remove_prefix(blank + 1);
    }
    // The key must be followed directly by ':', so "MemTotal" never matches a longer key that
    // starts with it. The first matching line decides the result.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint64_t value = 0;
    const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc()) return std::nullopt;
    const std::string_view unit(rest, static_cast<size_t>(line.data() + line.size() - rest));
    // "MemTotal: 16318480 kB" gives 16318480 × 1024 = 16710123520 bytes; any value above
    // UINT64_MAX / 1024 would wrap, so it gives nullopt.
    if (unit == " kB") {
      if (value > UINT64_MAX / 1024) return std::nullopt;
      return value * 1024;
    }
    // A value with no unit, such as a page count, is returned as it is; any other unit gives
    // nullopt.
    return unit.empty() ? std::optional<uint64_t>(value) : std::nullopt;
  }
  return std::nullopt;
}

MemoryCounters readMemoryCounters(const platform::SysRoot& root) {
  MemoryCounters counters;
  if (const auto meminfo = root.readFile("/proc/meminfo", 64 * 1024)) {
    counters.total = meminfoBytes(*meminfo, "MemTotal");
    counters.available = meminfoBytes(*meminfo, "MemAvailable");
    counters.swapTotal = meminfoBytes(*meminfo, "SwapTotal");
    counters.swapFree = meminfoBytes(*meminfo, "SwapFree");
    return counters;
  }
  const auto add = [](std::optional<uint64_t>& sum, std::optional<uint64_t> value) {
    if (!value) return;
    // Saturates: with a sum of UINT64_MAX - 10 and a value of 20, the sum becomes UINT64_MAX
    // instead of wrapping.
    sum = UINT64_MAX - sum.value_or(0) < *value ? UINT64_MAX : sum.value_or(0) + *value;
  };
  for (const std::string& node : root.list("/sys/devices/system/node")) {
    // Only entries named "node" followed by something, as "node0", are read; the directory's other
    // entries are skipped.
    if (node.rfind("node", 0) != 0 || node.size() == 4) continue;
    const auto meminfo = root.readFile("/sys/devices/system/node/" + node + "/meminfo", 64 * 1024);
    if (!meminfo) continue;
    add(counters.total, meminfoBytes(*meminfo, "MemTotal"));
    add(counters.available, meminfoBytes(*meminfo, "MemFree"));
  }
  return counters;
}

}  // namespace hvx::hwdesc
