#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// A whole block device as sysfs shows it under /sys/block.
struct BlockDevice {
  std::string name;               // "sda", "nvme0n1", "sr0", "fd0"
  std::string device;             // "/dev/sda"
  std::string majorMinor;         // "8:0"; "" when unknown
  uint64_t sectors = 0;           // size in 512-byte units, as the kernel counts
  uint32_t logicalBlockSize = 512;
  bool removable = false;
  std::string vendor;             // trimmed; "" when no name is known
  std::string model;              // trimmed; "" when unknown

  uint64_t sizeBytes() const { return sectors * 512; }
};

// Disks: entries of /sys/block with a device link, except CD/DVD (sr*) and floppy (fd*)
// drives, in natural order (sda, sdb, …, sdz, sdaa).
std::vector<BlockDevice> listDisks(const platform::SysRoot& root);
// One block device by name (sysfs and the udev database); nullopt when sysfs lacks it.
std::optional<BlockDevice> readBlockDevice(const platform::SysRoot& root, const std::string& name);

// The udev database record of a block device (/run/udev/data/b<major>:<minor>), its E:
// properties; empty when udev keeps none.
std::map<std::string, std::string> udevProperties(const platform::SysRoot& root, const std::string& majorMinor);

// udev's "\x20"-escaped values (ID_MODEL_ENC, ID_FS_LABEL_ENC) decoded.
std::string decodeUdevEscapes(const std::string& text);

struct SysfsPartition {
  int number = 0;
  uint64_t start = 0;   // in 512-byte units
  uint64_t size = 0;    // in 512-byte units
};
// The partitions the kernel knows of a disk, by number.
std::vector<SysfsPartition> listPartitions(const platform::SysRoot& root, const std::string& disk);

// Natural order of device names: nvme0n1, nvme1n1, sda, sdb, …, sdz, sdaa, vda.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace hvx::hwdesc
