// FDDS: removable drives (floppies and removable media other than CD/DVD), with the medium
// format of floppy drives.
#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/drive_maps.h"
#include "platform/drive_map.h"

namespace hvx::hwdesc {
namespace {

constexpr int kRetryMillis = 500;

std::string rootString(char letter) { return std::string(1, letter) + ":\\"; }

void writeFloppyGeometry(xmlNode* item, const platform::Drive& drive, DeviceProbe& devices) {
  // FDGETPRM is a floppy-controller request; other removable disks are not asked.
  if (drive.diskName.rfind("fd", 0) != 0) return;
  const std::string device = "/dev/" + drive.diskName;
  FloppyAnswer answer = devices.floppyGeometry(device);
  if (!answer.geometry && answer.transient) {
    // A drive that is still spinning up answers a moment later.
    devices.sleepMillis(kRetryMillis);
    answer = devices.floppyGeometry(device);
  }
  if (!answer.geometry) return;
  const FloppyGeometry& g = *answer.geometry;
  addText(item, "DRIVENAME", rootString(drive.letter));
  addNumber(item, "CAPACITY", g.cylinders * g.heads * g.sectorsPerTrack * g.bytesPerSector);
  addNumber(item, "CYLINDERS", g.cylinders);
  addNumber(item, "TRACKSPERCYLINDER", g.heads);
  addNumber(item, "SECTORSPERTRACK", g.sectorsPerTrack);
  addNumber(item, "BYTESPERSECTOR", g.bytesPerSector);
}

}  // namespace

void writeFloppyDrives(const Description& description, int32_t index, const Machine& machine) {
  const auto drives = currentDriveMap(machine.root).ofType(platform::kDriveRemovable);
  if (drives.empty()) return;
  ItemClass fdds(description, "FDDS", index);
  int32_t count = 0;
  for (const platform::Drive& drive : drives) {
    ++count;
    if (xmlNode* item = fdds.beginItem("FDD", count)) {
      if (const auto disk = readBlockDevice(machine.root, drive.diskName)) addIfPresent(item, "MANUFACTURER", disk->vendor);
      writeFloppyGeometry(item, drive, machine.devices);
    }
    if (fdds.done(count)) break;
  }
  fdds.finish("FDDSNO", count);
}

}  // namespace hvx::hwdesc
