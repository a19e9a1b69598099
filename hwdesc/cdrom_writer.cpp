// CDROMS_DVDS: optical drives, and the file system of the medium when one is mounted.
#include <linux/cdrom.h>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/drive_maps.h"
#include "hwdesc/volume_identity.h"
#include "platform/drive_map.h"

namespace hvx::hwdesc {
namespace {

// Medium details are written only when the drive has a mount point and a file system, its status
// is CDS_DISC_OK, and the mount's sizes can be read. A status that cannot be read at all (nullopt)
// does not stop it. Otherwise the item keeps only its ID, manufacturer and model.
void writeMedium(xmlNode* item, const platform::Drive& drive, const Machine& machine) {
  if (drive.mountPoint.empty() || drive.fileSystem.empty()) return;
  // A drive that says it holds no readable disc is not described by a stale mount.
  const auto status = machine.devices.cdromDriveStatus("/dev/" + drive.diskName);
  if (status && *status != CDS_DISC_OK) return;
  const auto space = machine.devices.volumeSpace(drive.mountPoint);
  if (!space) return;
  const VolumeIdentity identity = readVolumeIdentity(machine.root, drive);
  // The drive letter becomes a root path, e.g. 'E' gives "E:\".
  addText(item, "DRIVENAME", std::string(1, drive.letter) + ":\\");
  addText(item, "FILESYSTEM", drive.fileSystem);
  if (identity.serial) addNumber(item, "SERIALNUMBER", *identity.serial);
  addIfPresent(item, "TITLE", identity.label);
  addNumber(item, "MAXFILENAMELEN", space->maxNameLength);
  // Free space is clamped to the total so the unsigned subtraction cannot wrap: total 100 and free
  // 120 give 0, not a huge number.
  addNumber(item, "USEDSPACE", space->totalBytes - std::min(space->freeBytes, space->totalBytes));
  addNumber(item, "FREESPACE", space->freeBytes);
  addNumber(item, "TOTALSPACE", space->totalBytes);
}

}  // namespace

// count is the 1-based ordinal of each drive in the drive map's CD-ROM list. For index n the loop
// stops once count reaches n. No drives means nothing is written.
void writeCdDvdDrives(const Description& description, int32_t index, const Machine& machine) {
  const auto drives = currentDriveMap(machine.root).ofType(platform::kDriveCdRom);
  if (drives.empty()) return;
  ItemClass cdroms(description, "CDROMS_DVDS", index);
  int32_t count = 0;
  for (const platform::Drive& drive : drives) {
    ++count;
    if (xmlNode* item = cdroms.beginItem("CDROM_DVD", count)) {
      // The item is still written when sysfs has no such block device; only the manufacturer and
      // model are left out.
      if (const auto disk = readBlockDevice(machine.root, drive.diskName)) {
        addIfPresent(item, "MANUFACTURER", disk->vendor);
        addIfPresent(item, "MODELNO", disk->model);
      }
      writeMedium(item, drive, machine);
    }
    if (cdroms.done(count)) break;
  }
  cdroms.finish("CDROMS_DVDSNO", count);
}

}  // namespace hvx::hwdesc
