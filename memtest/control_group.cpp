/*
 * Parses /proc/self/cgroup into the folders of the process's group and each group above it, for
 * the unified hierarchy and for one v1 controller. It also parses the whole numbers that control
 * group files hold.
 */
#include "memtest/control_group.h"

#include <charconv>
#include <sstream>

namespace hvx::mem {
namespace {

// "/a/b/c" -> "/a/b/c", "/a/b", "/a", "/": the group and every group above it.
std::vector<std::string> groupAndAncestors(std::string path) {
  std::vector<std::string> out;
  while (!path.empty() && path.back() == '/') path.pop_back();
  while (!path.empty()) {
    out.push_back(path);
    const size_t slash = path.rfind('/');
    // Erasing from the last slash walks upward: "/a" cuts at position 0 to empty, which ends the
    // loop before "/" is added once.
    path.erase(slash == std::string::npos ? 0 : slash);
  }
  out.push_back("/");
  return out;
}

void addFolders(std::vector<std::string>& folders, const std::string& mount, const std::string& group) {
  // The root maps to the mount plus "/", e.g. "/sys/fs/cgroup/"; "/a" maps to "/sys/fs/cgroup/a/".
  for (const std::string& g : groupAndAncestors(group)) folders.push_back(mount + (g == "/" ? "" : g) + "/");
}

}  // namespace

ControlGroupFolders controlGroupFolders(const platform::SysRoot& root, const std::string& v1Controller) {
  ControlGroupFolders folders;
  // The read is capped at 64 KiB; an unreadable file leaves both lists empty.
  const auto groups = root.readFile("/proc/self/cgroup", 64 << 10);
  if (!groups) return folders;
  std::istringstream lines(*groups);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (group.empty() || group[0] != '/') continue;
    // A v2 line has hierarchy id 0 and an empty controller field.
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      addFolders(folders.unified, "/sys/fs/cgroup", group);
      continue;
    }
    std::istringstream names(controllers);
    std::string name;
    // A v1 line may name several controllers separated by commas, such as "cpu,cpuacct".
    while (std::getline(names, name, ','))
      if (name == v1Controller) addFolders(folders.controller, "/sys/fs/cgroup/" + v1Controller, group);
  }
  return folders;
}

std::optional<uint64_t> wholeNumber(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\n");
  if (begin == std::string_view::npos) return std::nullopt;   // empty or blanks only
  text = text.substr(begin, text.find_last_not_of(" \t\n") + 1 - begin);
  uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails on "max" and "-1", and a value above 2^64 − 1 fails as out of range; the end
  // check rejects any trailing non-blank text.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace hvx::mem
