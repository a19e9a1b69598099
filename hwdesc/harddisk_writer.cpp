// HARDDISKS: the physical disks with their primary partitions, then the fixed drives.
#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/partition_table.h"
#include "hwdesc/volume_identity.h"
#include "platform/drive_map.h"

namespace hvx::hwdesc {
namespace {

// Disks have no real cylinders any more; the usual translated geometry is shown.
constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint64_t kMiB = 1024 * 1024;

void writePartition(xmlNode* partitions, const PrimaryPartition& p, uint32_t bytesPerSector, bool typeKnown) {
  xmlNode* part = addElement(partitions, "PART");
  addNumber(part, "PARTNO", static_cast<uint64_t>(p.number));
  if (typeKnown) addText(part, "PARTNAME", partitionTypeName(p.type));
  addNumber(part, "STARTINGSECTOR", p.startSector);
  addNumber(part, "SIZEINSECTORS", p.sizeInSectors);
  addNumber(part, "SIZEINMB", p.sizeInSectors * bytesPerSector / kMiB);
  if (typeKnown) addYesNo(part, "BOOTABLE", p.bootable);
}

// The primary partitions from the disk's first sector; without the right to read the disk,
// the partitions 1 to 4 the kernel found stand in (their type and boot flag unknown).
void writePartitions(xmlNode* drive, const BlockDevice& disk, const Machine& machine) {
  std::vector<PrimaryPartition> partitions;
  bool typeKnown = true;
  if (const auto sector = machine.devices.readFirstSector(disk.device)) {
    auto table = parseMasterBootRecord(*sector);
    if (!table) return;   // no partition table on this disk
    partitions = std::move(*table);
  } else {
    typeKnown = false;
    const uint64_t unitsPerSector = disk.logicalBlockSize / 512;
    int expected = 1;
    for (const SysfsPartition& p : listPartitions(machine.root, disk.name)) {
      if (p.number != expected || expected > 4 || p.size == 0) break;
      partitions.push_back({p.number, 0, false, p.start / unitsPerSector, p.size / unitsPerSector});
      ++expected;
    }
    if (partitions.empty()) return;
  }
  xmlNode* element = addElement(drive, "PARTITIONS");
  for (const PrimaryPartition& p : partitions) writePartition(element, p, disk.logicalBlockSize, typeKnown);
  addNumber(element, "PARTITIONSNUMBER", partitions.size());
}

void writePhysicalDrive(xmlNode* harddisks, int32_t number, const BlockDevice& disk, const Machine& machine) {
  xmlNode* drive = addElement(harddisks, "PHYSICALDRIVE");
  addNumber(drive, "PHYSDRIVENO", static_cast<uint64_t>(number));
  addIfPresent(drive, "MANUFACTURER", disk.vendor);
  addIfPresent(drive, "MODELNO", disk.model);
  if (disk.sectors > 0) {
    const uint64_t size = disk.sizeBytes();
    addNumber(drive, "DISKSIZE", size);
    addNumber(drive, "CYLINDERS", size / (uint64_t{kTracksPerCylinder} * kSectorsPerTrack * disk.logicalBlockSize));
    addNumber(drive, "TRACKSPERCYLINDER", kTracksPerCylinder);
    addNumber(drive, "SECTORSPERTRACK", kSectorsPerTrack);
    addNumber(drive, "BYTESPERSECTOR", disk.logicalBlockSize);
  }
  writePartitions(drive, disk, machine);
}

void writeLogicalDrives(xmlNode* harddisks, const Machine& machine) {
  xmlNode* logical = addElement(harddisks, "LOGICALDRIVES");
  uint64_t count = 0;
  for (const platform::Drive& drive : platform::DriveMap::build(machine.root).ofType(platform::kDriveFixed)) {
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
