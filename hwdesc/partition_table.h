#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hwdesc/device_probe.h"

namespace hvx::hwdesc {

struct PrimaryPartition {
  int number = 0;           // 1..4
  uint8_t type = 0;
  bool bootable = false;
  uint64_t startSector = 0;
  uint64_t sizeInSectors = 0;
};

// The primary entries of a master boot record, in order, up to the first whose size is 0.
// nullopt when the sector does not end with the 0x55AA signature (no partition table).
std::optional<std::vector<PrimaryPartition>> parseMasterBootRecord(const Sector& sector);

// The name of a partition type byte; "Unknown" for types without one.
std::string_view partitionTypeName(uint8_t type);

}  // namespace hvx::hwdesc
