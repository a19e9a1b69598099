/*
 * Finds where sysfs lists a block device by name and turns the numbers listed there into a check
 * on a node opened under that name.
 */
#include "platform/listed_disk.h"

#include <sys/stat.h>

namespace hvx::platform {

std::optional<std::string> listedBlockFolder(const SysRoot& root, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return std::nullopt;
  const std::string own(name);
  for (const std::string& folder : {"/sys/class/block/" + own, "/sys/block/" + own}) {
    if (root.exists(folder + "/dev")) return folder;
  }
  // A partition: in the folder of its disk.
  for (const std::string& disk : root.list("/sys/block")) {
    // Only a disk name that is a strict prefix is tried: for "sda1", "sda" is tried, but "sda1"
    // itself and "sdb" are not.
    if (disk.size() >= name.size() || name.compare(0, disk.size(), disk) != 0) continue;
    const std::string folder = "/sys/block/" + disk + "/" + own;
    if (root.exists(folder + "/dev")) return folder;
  }
  return std::nullopt;
}

std::optional<dev_t> listedBlockNumber(const SysRoot& root, std::string_view name) {
  const auto folder = listedBlockFolder(root, name);
  return folder ? root.readDeviceNumber(*folder + "/dev") : std::nullopt;
}

SysRoot::DeviceCheck isListedDisk(const SysRoot& root, std::string_view name) {
  const std::optional<dev_t> listed = listedBlockNumber(root, name);
  // When nothing is listed, the optional is empty, so every block node fails the check while
  // regular files still pass.
  return [listed](const struct stat& node) { return !S_ISBLK(node.st_mode) || node.st_rdev == listed; };
}

}  // namespace hvx::platform
