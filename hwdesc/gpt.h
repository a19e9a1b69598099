#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hwdesc/device_probe.h"

namespace hvx::hwdesc {

using Guid = std::array<uint8_t, 16>;   // as stored on disk (mixed-endian)

// A used entry of a GUID partition table, numbered as the kernel numbers it (entry index + 1).
struct GptPartition {
  int number = 0;
  Guid type{};
  uint64_t firstBlock = 0;
  uint64_t blocks = 0;
  bool legacyBootable = false;   // attribute bit 2
};

// The partitions of the GUID partition table at logical block 1, or nullopt when there is none
// or it is damaged: signature, header size, header CRC, its own block number and the entry
// array's CRC are all checked, and entries outside the disk are refused.
std::optional<std::vector<GptPartition>> readGuidPartitionTable(DeviceProbe& devices, const std::string& device,
                                                                 uint32_t blockSize, uint64_t diskBlocks);

// The name of a partition type ("EFI System", "Linux filesystem"); "Unknown" otherwise.
std::string_view gptTypeName(const Guid& type);

// CRC-32 as GPT and zlib compute it (reflected, polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes);

}  // namespace hvx::hwdesc
