#pragma once
// A system tree with drives for the drive tests: A: a floppy drive and D: a CD/DVD drive, both
// without a medium, and C: the partition sda1 mounted on a fresh temporary folder. A disk
// image at dev/sda1 can pose as the partition's device (1 MiB per track for the disk kernels).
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
  // The folder drive C: is mounted on; the read-write kernels put their test file here.
  const std::string& mountPoint() const { return mount_.path(); }
  std::vector<std::string> mountEntries() const { return mount_.entries(); }

  // Writes the image of sda1 (a repeating byte pattern) and returns its path.
  std::string makeDeviceImage(uint64_t bytes) const;
  // Takes the image away: the device can no longer be opened.
  void removeDeviceImage() const;
  std::string deviceImagePath() const;

  // Mounts a disc in D: read-only (iso9660) on `folder`, or takes it out again.
  void insertDisc(const std::string& folder) const;
  void ejectDisc() const;

 private:
  TempFolder root_{"hvx-drive-tree"};
  TempFolder mount_{"hvx-drive-c"};
};

}  // namespace hvx::testsupport
