#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// What identifies a mounted file system beyond its type: the label and, where the file
// system has one, the 32-bit volume serial number. Both come from the udev database.
struct VolumeIdentity {
  std::string label;                // "" when none is known
  std::optional<uint32_t> serial;
};

VolumeIdentity readVolumeIdentity(const platform::SysRoot& root, const platform::Drive& drive);

// The 32-bit serial a FAT, exFAT or NTFS file system carries, from the UUID udev shows for
// it ("1A2B-3C4D"; NTFS: 16 hex digits, of which the low 32 bits); nullopt for file systems
// whose UUID is no such serial.
std::optional<uint32_t> volumeSerialFromUuid(std::string_view fileSystem, std::string_view uuid);

}  // namespace hvx::hwdesc
