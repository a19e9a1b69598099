/*
 * Supplies the system's drive list: each GetLogicalDrives rebuilds the drive map and turns its
 * letter indexes into a bit mask, and GetDriveType answers from that stored map.
 */
#include "testlib/engine/logical_drives.h"

#include "platform/drive_map.h"

namespace hvxtest {

namespace {

class SystemLogicalDrives : public ILogicalDrives {
 public:
  uint32_t GetLogicalDrives() override {
    map_ = hvx::platform::DriveMap::build();
    uint32_t mask = 0;
    for (const auto& drive : map_.drives())
      if (drive.index >= 0 && drive.index < 26) mask |= 1u << drive.index;
    return mask;
  }

  int32_t GetDriveType(char letter) override {
    auto drive = map_.byLetter(letter);
    return drive ? static_cast<int32_t>(drive->type) : hvx::platform::kDriveUnknown;
  }

 private:
  hvx::platform::DriveMap map_;
};

}  // namespace

std::unique_ptr<ILogicalDrives> MakeSystemLogicalDrives() { return std::make_unique<SystemLogicalDrives>(); }

}  // namespace hvxtest
