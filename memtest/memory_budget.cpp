/*
 * Works out how much memory the test's blocks may take. availableMemory reads MemAvailable from
 * /proc/meminfo, and controlGroupRoom takes the tightest limit-minus-usage over the memory control
 * groups of both hierarchies. obtainableMemory keeps the smaller of the two, and blockBudget holds
 * back a reserve from it. runningMachineBlockBudget reads through a SysRoot at "/", so the limits
 * are those of the machine the process runs on.
 */
#include "memtest/memory_budget.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "memtest/control_group.h"

namespace hvx::mem {
namespace {

// Room under the limits of the given groups: for each group with both files, limit − usage.
std::optional<uint64_t> roomAlong(const platform::SysRoot& root, const std::vector<std::string>& folders,
                                  const char* limitFile, const char* usageFile) {
  // Stays empty until some group yields both numbers, so a chain of unlimited groups gives nullopt
  // rather than zero.
  std::optional<uint64_t> room;
  for (const std::string& folder : folders) {
    const auto limitText = root.readFile(folder + limitFile, 64);
    const auto usageText = root.readFile(folder + usageFile, 64);
    if (!limitText || !usageText) continue;   // the root group, or a group without the controller
    const auto limit = wholeNumber(*limitText);
    const auto usage = wholeNumber(*usageText);
    if (!limit || !usage) continue;   // "max"
    // Usage above the limit counts as no room instead of wrapping round: a limit of 100 MiB with
    // usage of 120 MiB gives 0.
    const uint64_t left = *limit > *usage ? *limit - *usage : 0;
    // The tightest group decides: rooms of 300 MiB and 50 MiB along the chain give 50 MiB.
    room = room ? std::min(*room, left) : left;
  }
  return room;
}

}  // namespace

std::optional<uint64_t> availableMemory(const platform::SysRoot& root) {
  const auto meminfo = root.readFile("/proc/meminfo");
  if (!meminfo) return std::nullopt;
  std::istringstream lines(*meminfo);
  std::string key;
  uint64_t kilobytes = 0;
  // Reads one token at a time, and after a key that does not match, the rest of its line is
  // skipped, so only a key at the start of a line can match.
  while (lines >> key) {
    if (key == "MemAvailable:" && lines >> kilobytes) {
      // A value no byte count can hold is no value.
      if (kilobytes > UINT64_MAX / 1024) return std::nullopt;
      // The value is in kilobytes, so 2048 becomes 2,097,152 bytes.
      return kilobytes * 1024;
    }
    lines.ignore(1 << 12, '\n');
  }
  return std::nullopt;
}

std::optional<uint64_t> controlGroupRoom(const platform::SysRoot& root) {
  const ControlGroupFolders folders = controlGroupFolders(root, "memory");
  const auto unified = roomAlong(root, folders.unified, "memory.max", "memory.current");
  const auto v1 = roomAlong(root, folders.controller, "memory.limit_in_bytes", "memory.usage_in_bytes");
  // When both hierarchies give a room the smaller wins; otherwise whichever one exists is
  // returned, or nullopt.
  if (unified && v1) return std::min(*unified, *v1);
  return unified ? unified : v1;
}

std::optional<uint64_t> obtainableMemory(const platform::SysRoot& root) {
  const auto available = availableMemory(root);
  const auto room = controlGroupRoom(root);
  if (available && room) return std::min(*available, *room);
  return available ? available : room;
}

uint64_t blockBudget(uint64_t available) {
  constexpr uint64_t kReserve = 64ull << 20;
  // With 1 GiB available, an eighth is 128 MiB, which is above the floor, so 896 MiB is granted.
  // With 256 MiB, an eighth is 32 MiB, so 64 MiB is kept and 192 MiB granted. With 64 MiB or less
  // the result is 0.
  const uint64_t keep = std::max(available / 8, kReserve);
  return available > keep ? available - keep : 0;
}

std::optional<uint64_t> runningMachineBlockBudget() {
  const auto available = obtainableMemory(platform::SysRoot("/"));
  if (!available) return std::nullopt;
  return blockBudget(*available);
}

}  // namespace hvx::mem
