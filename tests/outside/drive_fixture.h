#pragma once
// A drive C: for the drive tests: a system tree (copied from the fixtures) whose mount table
// mounts partition sda1 on the tree's folder /mnt/c, and optionally a disk image at dev/sda1
// posing as the partition's device.
#include <cstdint>
#include <string>
#include <vector>

namespace hvx::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Names in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

class DriveFixture {
 public:
  DriveFixture();
  const std::string& rootPath() const { return root_.path(); }
  // The mount point as the tree's mount table names it.
  static constexpr const char* kMountPointInTree = "/mnt/c";
  // The folder of the tree that is the mount point.
  const std::string& mountPoint() const { return mount_; }
  // Names in the mount point's folder, sorted.
  std::vector<std::string> mountEntries() const;
  // The disk image standing for /dev/sda1, filled with a repeating byte pattern.
  std::string makeDeviceImage(uint64_t bytes) const;

 private:
  TempDir root_;
  std::string mount_;
};

std::string fixturesDir();  // tests/fixtures
std::string binDir();       // the program folder

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& content);

}  // namespace hvx::testing
