/*
 * Reads a mounted drive's file system label and 32-bit volume serial from udev's properties for
 * its block device. The device's major:minor text comes from sysfs and keys the udev lookup. The
 * escaped label is preferred over the plain one. The serial is parsed from ID_FS_UUID by file
 * system type, with udev's own type chosen over the drive's recorded one.
 */
#include "hwdesc/volume_identity.h"

#include <cctype>
#include <charconv>

#include "hwdesc/block_devices.h"

namespace hvx::hwdesc {
namespace {

// Accepts 1 to 8 hex digits and nothing else, so the value always fits 32 bits and a sign is
// rejected.
std::optional<uint32_t> hex32(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The end check rejects trailing text: "12G4" parses only "12" and fails.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string majorMinorOf(const platform::SysRoot& root, const platform::Drive& drive) {
  if (drive.blockName.empty() || drive.diskName.empty()) return {};
  // A whole disk keeps its dev file at /sys/block/<disk>/dev, and a partition one level below,
  // under its disk.
  const std::string path = drive.blockName == drive.diskName
                               ? "/sys/block/" + drive.diskName + "/dev"
                               : "/sys/block/" + drive.diskName + "/" + drive.blockName + "/dev";
  return root.readLine(path).value_or("");
}

}  // namespace

std::optional<uint32_t> volumeSerialFromUuid(std::string_view fileSystem, std::string_view uuid) {
  if (fileSystem == "vfat" || fileSystem == "msdos" || fileSystem == "exfat") {
    // "1A2B-3C4D" gives high 0x1A2B and low 0x3C4D, combined as 0x1A2B3C4D.
    if (uuid.size() != 9 || uuid[4] != '-') return std::nullopt;
    const auto high = hex32(uuid.substr(0, 4));
    const auto low = hex32(uuid.substr(5, 4));
    if (!high || !low) return std::nullopt;
    return (*high << 16) | *low;
  }
  if (fileSystem == "ntfs" || fileSystem == "ntfs3" || fileSystem == "fuseblk") {
    if (uuid.size() != 16) return std::nullopt;
    // Only the last eight of the sixteen digits are kept: "0123456789ABCDEF" gives 0x89ABCDEF.
    return hex32(uuid.substr(8, 8));
  }
  return std::nullopt;
}

VolumeIdentity readVolumeIdentity(const platform::SysRoot& root, const platform::Drive& drive) {
  VolumeIdentity identity;
  const auto properties = udevProperties(root, majorMinorOf(root, drive));
  if (const auto it = properties.find("ID_FS_LABEL_ENC"); it != properties.end()) {
    identity.label = decodeUdevEscapes(it->second);
  } else if (const auto plain = properties.find("ID_FS_LABEL"); plain != properties.end()) {
    identity.label = plain->second;
  }
  if (const auto uuid = properties.find("ID_FS_UUID"); uuid != properties.end()) {
    const auto type = properties.find("ID_FS_TYPE");
    identity.serial = volumeSerialFromUuid(type != properties.end() ? type->second : drive.fileSystem, uuid->second);
  }
  return identity;
}

}  // namespace hvx::hwdesc
