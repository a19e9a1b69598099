#pragma once
// A system tree with drives for the drive tests: A: a floppy drive and D: a CD/DVD drive, both
// without a medium, and C: the partition sda1 mounted on the tree's folder /mnt/c. A disk
// image at dev/sda1 can pose as the partition's device (1 MiB per track for the disk kernels).
// A tree's mount points are folders of the tree, so the drives' folders are made inside it.
// Point HVX_SYSROOT at rootPath() before anything reads the system tree.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

class DriveTree {
 public:
  DriveTree();

  const std::string& rootPath() const { return root_.path(); }
  // Mount points as the tree's mount table names them.
  static constexpr const char* kMountPointInTree = "/mnt/c";
  static constexpr const char* kDiscMountPointInTree = "/media/cdrom";
  // The folder of the tree drive C: is mounted on; the read-write kernels put their test file here.
  std::string mountPoint() const { return root_.path() + kMountPointInTree; }
  std::vector<std::string> mountEntries() const;
  // The folder of the tree a disc in D: is mounted on.
  std::string discFolder() const { return root_.path() + kDiscMountPointInTree; }

  // Writes the image of sda1 (a repeating byte pattern) and returns its path.
  std::string makeDeviceImage(uint64_t bytes) const;
  // Takes the image away: the device can no longer be opened.
  void removeDeviceImage() const;
  std::string deviceImagePath() const;

  // Mounts a disc in D: read-only (iso9660) on discFolder(), or takes it out again.
  void insertDisc() const;
  void ejectDisc() const;

 private:
  TempFolder root_{"hvx-drive-tree"};
};

}  // namespace hvx::testsupport
