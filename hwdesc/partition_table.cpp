/*
 * Decodes the four primary entries of a master boot record and names partition type bytes.
 * parseMasterBootRecord checks the boot signature, then reads each 16-byte entry from offset 446
 * through littleEndian32. partitionTypeName is a separate lookup into a 256-entry table built at
 * compile time, so callers can name each entry's type byte.
 */
#include "hwdesc/partition_table.h"

#include <array>

namespace hvx::hwdesc {
namespace {

// Assembles four bytes from offset as a little-endian value: bytes 00 08 00 00 give 0x800, that is
// 2048. Each byte is widened to uint32_t before shifting, so the shift by 24 is done in unsigned
// 32-bit arithmetic.
uint32_t littleEndian32(const Sector& sector, size_t offset) {
  return static_cast<uint32_t>(sector[offset]) | static_cast<uint32_t>(sector[offset + 1]) << 8 |
         static_cast<uint32_t>(sector[offset + 2]) << 16 | static_cast<uint32_t>(sector[offset + 3]) << 24;
}

// Every slot is filled with "Unknown" first and the named types are then overwritten, so a byte
// without an entry still yields a valid pointer. Being constexpr, the loop runs at compile time.
constexpr std::array<const char*, 256> makeNames() {
  std::array<const char*, 256> names{};
  for (auto& name : names) name = "Unknown";
  names[0x00] = "Empty";
  names[0x01] = "DOS 12-bit FAT";
  names[0x02] = "XENIX root";
  names[0x03] = "XENIX /usr";
  names[0x04] = "DOS 3.0+ 16-bit FAT (up to 32M)";
  names[0x05] = "DOS 3.3+ Extended Partition";
  names[0x06] = "DOS 3.31+ 16-bit FAT (over 32M)";
  names[0x07] = "Windows NT NTFS";
  names[0x08] = "AIX boot partition";
  names[0x09] = "AIX data partition";
  names[0x0A] = "OS/2 Boot Manager";
  names[0x0B] = "WIN95 OSR2 FAT32";
  names[0x0C] = "WIN95 OSR2 FAT32, LBA-mapped";
  names[0x0E] = "WIN95: Extended partition, LBA-mapped";
  names[0x0F] = "Extended";
  names[0x10] = "OPUS";
  names[0x11] = "Hidden DOS 12-bit FAT";
  names[0x14] = "Hidden DOS 16-bit FAT (up to 32M)";
  names[0x16] = "Hidden DOS 16-bit FAT (over 32M)";
  names[0x17] = "Hidden Windows NT NTFS";
  names[0x18] = "AST SmartSleep Partition";
  names[0x1B] = "Hidden WIN95 OSR2 FAT32";
  names[0x1C] = "Hidden WIN95 OSR2 FAT32, LBA-mapped";
  names[0x1E] = "Hidden WIN95 16-bit FAT, LBA-mapped";
  names[0x24] = "NEC DOS 3.x";
  names[0x27] = "Windows recovery environment";
  names[0x39] = "Plan 9";
  names[0x3C] = "PartitionMagic recovery partition";
  names[0x40] = "Venix 80286";
  names[0x41] = "PPC PReP Boot";
  names[0x42] = "Windows dynamic disk";
  names[0x4D] = "QNX4.x";
  names[0x4E] = "QNX4.x 2nd part";
  names[0x4F] = "QNX4.x 3rd part";
  names[0x50] = "OnTrack Disk Manager (read-only)";
  names[0x51] = "OnTrack Disk Manager 6.0 Aux1";
  names[0x52] = "CP/M";
  names[0x53] = "OnTrack Disk Manager 6.0 Aux3";
  names[0x54] = "OnTrack Disk Manager 6.0 Dynamic Drive Overlay";
  names[0x55] = "EZ-Drive";
  names[0x56] = "Golden Bow VFeature";
  names[0x5C] = "Priam EDisk";
  names[0x61] = "SpeedStor";
  names[0x63] = "GNU HURD or Unix System V";
  names[0x64] = "Novell NetWare 286";
  names[0x65] = "Novell NetWare 386";
  names[0x70] = "DiskSecure Multi-Boot";
  names[0x75] = "IBM PC/IX";
  names[0x80] = "Old Minix";
  names[0x81] = "Minix / old Linux";
  names[0x82] = "Linux swap";
  names[0x83] = "Linux native partition";
  names[0x84] = "OS/2 hidden C: drive";
  names[0x85] = "Linux extended partition";
  names[0x86] = "NTFS volume set";
  names[0x87] = "NTFS volume set";
  names[0x88] = "Linux plaintext partition table";
  names[0x8E] = "Linux Logical Volume Manager";
  names[0x93] = "Amoeba";
  names[0x94] = "Amoeba bad block table";
  names[0x9F] = "BSD/OS";
  names[0xA0] = "Laptop hibernation partition";
  names[0xA5] = "BSD/386, 386BSD, NetBSD, FreeBSD";
  names[0xA6] = "OpenBSD";
  names[0xA7] = "NeXTSTEP";
  names[0xA8] = "Mac OS-X";
  names[0xA9] = "NetBSD";
  names[0xAB] = "Mac OS-X Boot";
  names[0xAF] = "Mac OS-X HFS";
  names[0xB7] = "BSDI file system";
  names[0xB8] = "BSDI swap";
  names[0xBB] = "Boot Wizard hidden";
  names[0xBE] = "Solaris boot";
  names[0xBF] = "Solaris";
  names[0xC1] = "DR-DOS secured 12-bit FAT";
  names[0xC4] = "DR-DOS secured 16-bit FAT (up to 32M)";
  names[0xC6] = "DR-DOS secured 16-bit FAT (over 32M)";
  names[0xC7] = "Syrinx";
  names[0xDA] = "Non-file-system data";
  names[0xDB] = "CP/M / CTOS / Concurrent DOS";
  names[0xDE] = "Dell utility partition";
  names[0xDF] = "BootIt";
  names[0xE1] = "DOS access";
  names[0xE3] = "DOS read-only";
  names[0xE4] = "SpeedStor 16-bit FAT";
  names[0xEA] = "Linux extended boot";
  names[0xEB] = "BeOS";
  names[0xEE] = "EFI Header";
  names[0xEF] = "EFI";
  names[0xF0] = "Linux/PA-RISC boot loader";
  names[0xF1] = "SpeedStor";
  names[0xF2] = "DOS 3.3+ secondary partition";
  names[0xF4] = "SpeedStor large partition";
  names[0xFB] = "VMware VMFS";
  names[0xFC] = "VMware VMKCORE";
  names[0xFD] = "Linux raid autodetect";
  names[0xFE] = "LANstep";
  names[0xFF] = "Windows NT Disk Administrator hidden partition";
  return names;
}

// Built once at compile time. The entries are string literals with static storage, so the
// string_views handed out never dangle.
constexpr std::array<const char*, 256> kTypeNames = makeNames();

}  // namespace

// A uint8_t index is always 0..255, matching the table's size, so no range check is needed.
std::string_view partitionTypeName(uint8_t type) { return kTypeNames[type]; }

// Needs sector to hold at least 512 bytes, since bytes 510 and 511 carry the signature.
std::optional<std::vector<PrimaryPartition>> parseMasterBootRecord(const Sector& sector) {
  if (sector[510] != 0x55 || sector[511] != 0xAA) return std::nullopt;
  std::vector<PrimaryPartition> partitions;
  // Entry n starts at 446 + 16·(n-1). The second entry starts at 462, with its type at 466, its
  // start at 470 and its size at 474.
  for (int entry = 0; entry < 4; ++entry) {
    const size_t base = 446 + static_cast<size_t>(entry) * 16;
    PrimaryPartition partition;
    partition.number = entry + 1;
    // Any nonzero status byte counts as bootable.
    partition.bootable = sector[base] != 0;
    partition.type = sector[base + 4];
    partition.startSector = littleEndian32(sector, base + 8);
    partition.sizeInSectors = littleEndian32(sector, base + 12);
    // An entry of size zero ends the scan, so a non-empty entry after an empty slot is not
    // returned. A table whose first entry is empty yields an empty vector rather than nullopt.
    if (partition.sizeInSectors == 0) break;
    partitions.push_back(partition);
  }
  return partitions;
}

}  // namespace hvx::hwdesc
