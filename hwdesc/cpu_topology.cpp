/*
 * Turns the kernel's CPU list format into numbers and counts processors from sysfs. Both
 * onlineProcessorCount and readCpuTopology parse the online file through parseCpuList.
 * readCpuTopology then reads each online CPU's topology files to count distinct packages and
 * (package, die, core) triples. It also reads smt/control for SMT support. If any CPU lacks a
 * package or core id, every count stays zero, so counted() is false.
 */
#include "hwdesc/cpu_topology.h"

#include <charconv>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace hvx::hwdesc {
namespace {

constexpr int kMaxCpus = 1 << 16;

// Accepts only text that is wholly a decimal in [0, 65536): "", " 3", "+1" and "70000" all fail.
bool parseNumber(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value < kMaxCpus;
}

}  // namespace

std::optional<std::vector<int>> parseCpuList(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::vector<int> cpus;
  // Empty or blank text is an empty list, not an error; onlineProcessorCount turns that into
  // nullopt.
  if (text.empty()) return cpus;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const size_t dash = part.find('-');
    int first = 0;
    int last = 0;
    if (!parseNumber(part.substr(0, dash), first)) return std::nullopt;
    last = first;
    if (dash != std::string_view::npos && !parseNumber(part.substr(dash + 1), last)) return std::nullopt;
    // Reversed ranges fail, and the total is kept below kMaxCpus. "0-3,6,8-9" gives 0,1,2,3,6,8,9.
    // Duplicates are kept, so "0,0" counts two. A trailing comma leaves an empty part and fails.
    if (last < first || cpus.size() + static_cast<size_t>(last - first) >= kMaxCpus) return std::nullopt;
    for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return cpus;
}

std::optional<int> onlineProcessorCount(const platform::SysRoot& root) {
  const auto line = root.readLine("/sys/devices/system/cpu/online");
  if (!line) return std::nullopt;
  const auto cpus = parseCpuList(*line);
  if (!cpus || cpus->empty()) return std::nullopt;
  return static_cast<int>(cpus->size());
}

CpuTopology readCpuTopology(const platform::SysRoot& root) {
  CpuTopology topology;
  const auto line = root.readLine("/sys/devices/system/cpu/online");
  const auto cpus = line ? parseCpuList(*line) : std::nullopt;
  if (cpus && !cpus->empty()) {
    std::set<long long> packages;
    std::map<std::tuple<long long, long long, long long>, int> cores;   // threads of each core
    bool complete = true;
    for (int cpu : *cpus) {
      const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
      const auto package = root.readInteger(base + "physical_package_id");
      const auto core = root.readInteger(base + "core_id");
      if (!package || !core) {
        complete = false;
        break;
      }
      // Core numbers repeat in every die of a package.
      const long long die = root.readInteger(base + "die_id").value_or(0);
      packages.insert(*package);
      ++cores[{*package, die, *core}];
    }
    if (complete) {
      topology.logical = static_cast<int>(cpus->size());
      topology.cores = static_cast<int>(cores.size());
      topology.packages = static_cast<int>(packages.size());
      // For CPUs 0-3 with core ids 0,1,0,1 in package 0, this gives cores 2 and threadsPerCore 2.
      for (const auto& [core, threads] : cores) topology.threadsPerCore = std::max(topology.threadsPerCore, threads);
    }
  }
  // Any other control value leaves smt Unknown.
  if (const auto control = root.readLine("/sys/devices/system/cpu/smt/control")) {
    if (*control == "notsupported" || *control == "notimplemented") {
      topology.smt = SmtSupport::NotSupported;
    } else if (*control == "on" || *control == "off" || *control == "forceoff") {
      topology.smt = SmtSupport::Available;
    }
  }
  return topology;
}

}  // namespace hvx::hwdesc
