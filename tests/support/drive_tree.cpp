/*
 * Builds a fake machine under a temporary root: sysfs entries for a fixed disk with one partition
 * and two removable drives without a medium, and a proc/self/mountinfo that tests rewrite to show
 * a disc mounted or not. A file at dev/sda1 can be created and removed to play the partition's
 * contents.
 */
#include "tests/support/drive_tree.h"

#include <algorithm>
#include <filesystem>

namespace hvx::testsupport {

DriveTree::DriveTree() {
  const std::string sys = root_.path() + "/sys/block";
  // A fixed disk of 8 MiB (16384 sectors) with one partition.
  WriteFile(sys + "/sda/dev", "8:0\n");
  WriteFile(sys + "/sda/removable", "0\n");
  // sysfs sizes count 512-byte sectors: 16384 × 512 = 8,388,608 bytes, 8 MiB.
  WriteFile(sys + "/sda/size", "16384\n");
  WriteFile(sys + "/sda/sda1/dev", "8:1\n");
  WriteFile(sys + "/sda/sda1/partition", "1\n");
  WriteFile(sys + "/sda/sda1/size", "16384\n");
  // Drives without a medium: nothing is mounted from them.
  WriteFile(sys + "/fd0/dev", "2:0\n");
  WriteFile(sys + "/fd0/removable", "1\n");
  WriteFile(sys + "/sr0/dev", "11:0\n");
  WriteFile(sys + "/sr0/removable", "1\n");
  std::filesystem::create_directories(mountPoint());
  std::filesystem::create_directories(discFolder());
  // Ejecting here makes mountinfo exist from the start, listing proc and the partition only.
  ejectDisc();
}

std::vector<std::string> DriveTree::mountEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mountPoint())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string MountTable(const std::string& mountC, const std::string& disc) {
  // Each mountinfo line reads id, parent id, major:minor, root, mount point, options, optional
  // fields, "-", type, source, options; 8:1 and 11:0 match the dev files written for sda1 and sr0.
  std::string table = "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
                      "31 1 8:1 / " + mountC + " rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
  // An empty disc path leaves sr0 out of the table.
  if (!disc.empty()) table += "40 1 11:0 / " + disc + " ro,nosuid,nodev,relatime shared:2 - iso9660 /dev/sr0 ro\n";
  return table;
}

}  // namespace

void DriveTree::insertDisc() const {
  // The whole file is rewritten, so repeated inserts or ejects just set the state again.
  WriteFile(root_.path() + "/proc/self/mountinfo", MountTable(kMountPointInTree, kDiscMountPointInTree));
}

void DriveTree::ejectDisc() const { WriteFile(root_.path() + "/proc/self/mountinfo", MountTable(kMountPointInTree, "")); }

std::string DriveTree::deviceImagePath() const { return root_.path() + "/dev/sda1"; }

std::string DriveTree::makeDeviceImage(uint64_t bytes) const {
  std::string content(static_cast<size_t>(bytes), '\0');
  // Byte i is (i × 13 + 5) mod 256, so bytes 0, 1, 2 are 5, 18, 31; 13 being odd, any 256
  // consecutive bytes all differ.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 5);
  WriteFile(deviceImagePath(), content);
  return deviceImagePath();
}

void DriveTree::removeDeviceImage() const {
  std::error_code ignored;
  // The error_code overload returns quietly when the file is already gone.
  std::filesystem::remove(deviceImagePath(), ignored);
}

}  // namespace hvx::testsupport
