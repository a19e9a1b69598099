#include "outside/drv/drive_session.h"

#include "outside/drv/drive_locator.h"

namespace hvx::drv {

// One session at a time, asked seek after seek: it watches a fixture tree with notices.
DriveSession::DriveSession(platform::SysRoot root) : map_(std::move(root), true) {}

platform::Drive DriveSession::locate(int32_t index) {
  if (index < 0 || index > 25) return driveAt(platform::DriveMap(), index);  // refused without a look at the drives
  return driveAt(map_.current(), index);
}

DeviceReader& DriveSession::open(const platform::Drive& drive, const platform::SysRoot& root) {
  if (device_ && keep_ && deviceOf_ == drive.device && openedIn_ == map_.generation() && device_->stillCurrent()) {
    return *device_;
  }
  device_.reset();
  device_ = std::make_unique<DeviceReader>(drive, root);
  deviceOf_ = drive.device;
  openedIn_ = map_.generation();
  keep_ = drive.type != platform::kDriveCdRom;
  return *device_;
}

void DriveSession::release() { device_.reset(); }

void DriveSession::endCall() {
  io_.endCall();
  if (!keep_) device_.reset();
}

}  // namespace hvx::drv
