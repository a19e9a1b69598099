#include "testlib/testers/drive/drive_space.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/drive_map.h"
#include "platform/unique_fd.h"
#include "runtime/error.h"

namespace hvxtest::drive {
namespace {

class SystemSpace : public IDriveSpace {
 public:
  std::optional<uint64_t> AvailableBytes(int32_t driveIndex) const override {
    // Drives come and go (media, mounts): the map is read afresh for every question.
    const auto drive = hvx::platform::DriveMap::build(hvx::platform::SysRoot::system()).byIndex(driveIndex);
    if (!drive) return std::nullopt;
    const std::string letter(1, drive->letter);
    if (drive->mountPoint.empty()) {
      throw hvx::RuntimeError(kErrDiskNotReady, "Disk not ready: drive " + letter + ": has no mounted medium");
    }
    // A tree's mount points are folders of the tree: the room is that of the folder there.
    const hvx::platform::UniqueFd folder(hvx::platform::SysRoot::system().openInside(drive->mountPoint, O_PATH));
    struct statvfs info {};
    if (folder.get() < 0 || ::fstatvfs(folder.get(), &info) != 0) {
      throw hvx::RuntimeError(kErrDiskNotReady, "Disk not ready: the file system of drive " + letter + ": at " +
                                                    drive->mountPoint + " cannot be read (" +
                                                    std::strerror(errno) + ")");
    }
    // A read-only medium is tested by reading what it holds: that is the room its tests have.
    const bool readOnly = drive->readOnly || drive->type == hvx::platform::kDriveCdRom || (info.f_flag & ST_RDONLY) != 0;
    const uint64_t blocks = readOnly ? info.f_blocks - std::min<uint64_t>(info.f_bfree, info.f_blocks) : info.f_bavail;
    const uint64_t blockSize = info.f_frsize;
    if (blockSize != 0 && blocks > std::numeric_limits<uint64_t>::max() / blockSize)
      return std::numeric_limits<uint64_t>::max();
    return blocks * blockSize;
  }
};

}  // namespace

std::shared_ptr<const IDriveSpace> SystemDriveSpace() {
  static const auto space = std::make_shared<const SystemSpace>();
  return space;
}

}  // namespace hvxtest::drive
