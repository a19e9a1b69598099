// HARDDISKS: the physical disks with their primary partitions, then the fixed drives.
#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/drive_maps.h"
#include "hwdesc/gpt.h"
#include "hwdesc/partition_table.h"
#include "hwdesc/volume_identity.h"
#include "platform/drive_map.h"

namespace hvx::hwdesc {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// One partition as the table describes it; names and boot flags are unknown when only the
// kernel's list could be read.
struct PartitionEntry {
  int number = 0;
  uint64_t startSector = 0;
  uint64_t sizeInSectors = 0;
  std::optional<std::string> name;
  std::optional<bool> bootable;
};

void writePartition(xmlNode* partitions, const PartitionEntry& p, uint32_t bytesPerSector) {
  xmlNode* part = addElement(partitions, "PART");
  addNumber(part, "PARTNO", static_cast<uint64_t>(p.number));
  if (p.name) addText(part, "PARTNAME", *p.name);
  addNumber(part, "STARTINGSECTOR", p.startSector);
  addNumber(part, "SIZEINSECTORS", p.sizeInSectors);
  // Sizes come from the disk: a product that does not fit 64 bits is left out.
  if (p.sizeInSectors <= UINT64_MAX / bytesPerSector) addNumber(part, "SIZEINMB", p.sizeInSectors * bytesPerSector / kMiB);
  if (p.bootable) addYesNo(part, "BOOTABLE", *p.bootable);
}

// The partitions the kernel found, in the disk's logical blocks. A GUID table's are all of
// them; a master boot record's are its primary entries 1 to 4 up to the first gap (logical
// partitions from 5 on live in extended partitions, which the table does not list).
std::vector<PartitionEntry> kernelPartitions(const platform::SysRoot& root, const BlockDevice& disk) {
  const auto udev = udevProperties(root, disk.majorMinor);
  const auto type = udev.find("ID_PART_TABLE_TYPE");
  const bool guidTable = type != udev.end() && type->second == "gpt";
  const uint64_t unitsPerSector = disk.logicalBlockSize / 512;
  std::vector<PartitionEntry> partitions;
  int expected = 1;
  for (const SysfsPartition& p : listPartitions(root, disk.name)) {
    if (!guidTable && (p.number != expected || expected > 4 || p.size == 0)) break;
    partitions.push_back({p.number, p.start / unitsPerSector, p.size / unitsPerSector, std::nullopt, std::nullopt});
    ++expected;
  }
  return partitions;
}

std::optional<std::vector<PartitionEntry>> guidPartitions(const BlockDevice& disk, const Machine& machine) {
  const uint64_t blocks = disk.sizeBytes() / disk.logicalBlockSize;
  const auto table = readGuidPartitionTable(machine.devices, disk.device, disk.logicalBlockSize, blocks);
  if (!table) return std::nullopt;
  std::vector<PartitionEntry> partitions;
  for (const GptPartition& p : *table) {
    partitions.push_back({p.number, p.firstBlock, p.blocks, std::string(gptTypeName(p.type)), p.legacyBootable});
  }
  return partitions;
}

// The partitions from the disk's own table; without the right to read the disk, or when its
// GUID table is damaged, the partitions the kernel found stand in (type and boot flag
// unknown), so every user sees the same partitions.
void writePartitions(xmlNode* drive, const BlockDevice& disk, const Machine& machine) {
  std::vector<PartitionEntry> partitions;
  if (const auto sector = machine.devices.readFirstSector(disk.device)) {
    auto table = parseMasterBootRecord(*sector);
    if (!table) return;   // no partition table on this disk
    const bool protective = !table->empty() && (*table)[0].type == 0xEE;
    if (protective) {
      auto guid = guidPartitions(disk, machine);
      partitions = guid ? std::move(*guid) : kernelPartitions(machine.root, disk);
    } else {
      for (const PrimaryPartition& p : *table) {
        partitions.push_back({p.number, p.startSector, p.sizeInSectors, std::string(partitionTypeName(p.type)), p.bootable});
      }
    }
  } else {
    partitions = kernelPartitions(machine.root, disk);
  }
  if (partitions.empty()) return;
  xmlNode* element = addElement(drive, "PARTITIONS");
  for (const PartitionEntry& p : partitions) writePartition(element, p, disk.logicalBlockSize);
  addNumber(element, "PARTITIONSNUMBER", partitions.size());
}

void writePhysicalDrive(xmlNode* harddisks, int32_t number, const BlockDevice& disk, const Machine& machine) {
  xmlNode* drive = addElement(harddisks, "PHYSICALDRIVE");
  addNumber(drive, "PHYSDRIVENO", static_cast<uint64_t>(number));
  addIfPresent(drive, "MANUFACTURER", disk.vendor);
  addIfPresent(drive, "MODELNO", disk.model);
  if (disk.sectors > 0) {
    const uint64_t size = disk.sizeBytes();
    // Disks have no cylinders, heads or tracks any more and the kernel states none, so the
    // geometry is left out; the size and the sector size are the kernel's.
    addNumber(drive, "DISKSIZE", size);
    addNumber(drive, "BYTESPERSECTOR", disk.logicalBlockSize);
  }
  writePartitions(drive, disk, machine);
}

void writeLogicalDrives(xmlNode* harddisks, const Machine& machine) {
  xmlNode* logical = addElement(harddisks, "LOGICALDRIVES");
  uint64_t count = 0;
  for (const platform::Drive& drive : currentDriveMap(machine.root).ofType(platform::kDriveFixed)) {
    xmlNode* entry = addElement(logical, "LOGDRV");
    ++count;
    addText(entry, "NAME", std::string(1, drive.letter) + ":\\");
    if (!drive.mountPoint.empty() && !drive.fileSystem.empty()) {
      const VolumeIdentity identity = readVolumeIdentity(machine.root, drive);
      addText(entry, "FILESYSTEM", drive.fileSystem);
      addIfPresent(entry, "LABEL", identity.label);
      if (identity.serial) addNumber(entry, "SERIALNO", *identity.serial);
    }
    if (const auto space = machine.devices.volumeSpace(drive.mountPoint)) {
      addNumber(entry, "USEDSPACE", space->totalBytes - std::min(space->freeBytes, space->totalBytes));
      addNumber(entry, "FREESPACE", space->freeBytes);
      addNumber(entry, "TOTALSPACE", space->totalBytes);
    }
  }
  addNumber(logical, "LOGICALDRIVESNUMBER", count);
}

}  // namespace

// HARDDISKS is attached at once and always holds LOGICALDRIVES; for index n it holds the
// n-th disk (when there is one) and no count.
void writeHardDisks(const Description& description, int32_t index, const Machine& machine) {
  xml::NodePtr root = description.create("HARDDISKS");
  xmlNode* harddisks = description.attach(root);
  if (harddisks == nullptr) return;
  const std::vector<BlockDevice> disks = listDisks(machine.root);
  int32_t number = 0;
  for (const BlockDevice& disk : disks) {
    ++number;
    if (index == 0 || number == index) writePhysicalDrive(harddisks, number, disk, machine);
  }
  if (index == 0) addNumber(harddisks, "PHYSICALDRIVESNO", static_cast<uint64_t>(number));
  writeLogicalDrives(harddisks, machine);
}

}  // namespace hvx::hwdesc
