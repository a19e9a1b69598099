#include "testlib/testers/drive/drive_space.h"

#include <sys/statvfs.h>

#include <limits>

#include "platform/drive_map.h"
#include "runtime/error.h"

namespace hvxtest::drive {
namespace {

class SystemSpace : public IDriveSpace {
 public:
  std::optional<uint64_t> AvailableBytes(int32_t driveIndex) const override {
    // Drives come and go (media, mounts): the map is read afresh for every question.
    const auto drive = hvx::platform::DriveMap::build(hvx::platform::SysRoot::system()).byIndex(driveIndex);
    if (!drive) return std::nullopt;
    if (drive->mountPoint.empty()) throw hvx::RuntimeError(kErrDiskNotReady, "Disk not ready");
    struct statvfs info {};
    if (::statvfs(drive->mountPoint.c_str(), &info) != 0) throw hvx::RuntimeError(kErrDiskNotReady, "Disk not ready");
    const uint64_t blocks = info.f_bavail;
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
