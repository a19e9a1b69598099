/*
 * Builds a fake system tree under a temporary root: one disk whose size is the sum of its
 * partitions, one partition per mount point, and a mount table listing /proc first and then each
 * partition at its mount point in the given order. makeFolder creates a mount point's folder
 * inside the tree only when a test asks for it.
 */
#include "tests/support/mount_point_tree.h"

#include <filesystem>

namespace hvx::testsupport {

MountPointTree::MountPointTree(const std::vector<std::string>& mountPoints) {
  const std::string disk = root_.path() + "/sys/block/sda";
  // Each partition is 16384 sectors, so the disk's size is their sum: three mount points give
  // 49152.
  const std::string sectors = std::to_string(16384 * mountPoints.size());
  WriteFile(disk + "/dev", "8:0\n");
  WriteFile(disk + "/removable", "0\n");
  WriteFile(disk + "/size", sectors + "\n");
  std::string table = "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";
  for (size_t i = 0; i < mountPoints.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string partition = "sda" + number;
    WriteFile(disk + "/" + partition + "/dev", "8:" + number + "\n");
    WriteFile(disk + "/" + partition + "/partition", number + "\n");
    WriteFile(disk + "/" + partition + "/size", "16384\n");
    // Mount ids start at 30, away from the /proc line's 22; partition i+1 gets minor number i+1
    // and peer group i+1.
    table += std::to_string(30 + i) + " 1 8:" + number + " / " + mountPoints[i] + " rw,relatime shared:" + number +
             " - ext4 /dev/" + partition + " rw\n";
  }
  WriteFile(root_.path() + "/proc/self/mountinfo", table);
}

std::string MountPointTree::makeFolder(const std::string& absolute) const {
  const std::string folder = folderOf(absolute);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace hvx::testsupport
