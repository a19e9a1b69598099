#include "memtest/memory_budget.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::mem {
namespace {

// A whole unsigned decimal number (the files end in a line feed); nullopt for "max", an
// empty file or anything else.
std::optional<uint64_t> decimal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  const size_t end = s.find_last_not_of(" \t\n") + 1;
  if (end == 0) return std::nullopt;   // empty or blanks only
  uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + end, value);
  if (ec != std::errc() || ptr != s.data() + end) return std::nullopt;
  return value;
}

// "/a/b/c" -> "/a/b/c", "/a/b", "/a", "/": the group and every group above it.
std::vector<std::string> groupAndAncestors(std::string path) {
  std::vector<std::string> out;
  while (!path.empty() && path.back() == '/') path.pop_back();
  while (!path.empty()) {
    out.push_back(path);
    const size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : slash);
  }
  out.push_back("/");
  return out;
}

// Room under the limits along one hierarchy: for each group with both files, limit − usage.
std::optional<uint64_t> roomAlong(const platform::SysRoot& root, const std::string& mount,
                                  const std::string& group, const char* limitFile, const char* usageFile) {
  std::optional<uint64_t> room;
  for (const std::string& g : groupAndAncestors(group)) {
    const std::string folder = mount + (g == "/" ? "" : g) + "/";
    const auto limit = decimal(root.readFile(folder + limitFile, 64));
    const auto usage = decimal(root.readFile(folder + usageFile, 64));
    if (!limit || !usage) continue;   // "max", the root group, or a group without the controller
    const uint64_t left = *limit > *usage ? *limit - *usage : 0;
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
  while (lines >> key) {
    if (key == "MemAvailable:" && lines >> kilobytes) {
      // A value no byte count can hold is no value.
      if (kilobytes > UINT64_MAX / 1024) return std::nullopt;
      return kilobytes * 1024;
    }
    lines.ignore(1 << 12, '\n');
  }
  return std::nullopt;
}

std::optional<uint64_t> controlGroupRoom(const platform::SysRoot& root) {
  const auto groups = root.readFile("/proc/self/cgroup", 64 << 10);
  if (!groups) return std::nullopt;
  std::optional<uint64_t> room;
  auto take = [&room](std::optional<uint64_t> r) {
    if (r) room = room ? std::min(*room, *r) : *r;
  };
  std::istringstream lines(*groups);
  std::string line;
  // "0::/user.slice/…" (v2, unified) or "7:memory:/docker/…" (v1, the memory controller).
  while (std::getline(lines, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (group.empty() || group[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      take(roomAlong(root, "/sys/fs/cgroup", group, "memory.max", "memory.current"));
    } else {
      std::istringstream names(controllers);
      std::string name;
      while (std::getline(names, name, ','))
        if (name == "memory")
          take(roomAlong(root, "/sys/fs/cgroup/memory", group, "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
  }
  return room;
}

std::optional<uint64_t> obtainableMemory(const platform::SysRoot& root) {
  const auto available = availableMemory(root);
  const auto room = controlGroupRoom(root);
  if (available && room) return std::min(*available, *room);
  return available ? available : room;
}

uint64_t blockBudget(uint64_t available) {
  constexpr uint64_t kReserve = 64ull << 20;
  const uint64_t keep = std::max(available / 8, kReserve);
  return available > keep ? available - keep : 0;
}

}  // namespace hvx::mem
