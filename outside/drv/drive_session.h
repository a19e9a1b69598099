#pragma once
// What the library keeps from one call to the next: the drive map, built again only when the
// system's drives change; the device of the drive being seeked, kept open from one seek to
// the next so that a seek costs one read; and the kernel's asynchronous I/O context, whose
// teardown waits for the system to settle (tens of milliseconds). One thread at a time.
#include <cstdint>
#include <memory>

#include "outside/drv/device_reader.h"
#include "outside/drv/drv_context.h"
#include "outside/drv/overlapped_io.h"

namespace hvx::drv {

class DriveSession : public DeviceSource {
 public:
  explicit DriveSession(platform::SysRoot root);

  const platform::SysRoot& root() const { return map_.root(); }

  // The drive with index (A: = 0) in the current drive map. Throws DrvFailure.
  platform::Drive locate(int32_t index);

  // The drive's device, the one already open when it is still the same device and the drive
  // map has not changed since it was opened. CD/DVD devices are opened for each call and
  // closed after it: an open CD/DVD device keeps the drive's tray locked.
  DeviceReader& open(const platform::Drive& drive, const platform::SysRoot& root) override;

  // The transfers of a call; none is left in flight when a call ends.
  OverlappedIo& io() { return io_; }

  // Closes the kept device (a call that does not seek).
  void release();
  // At the end of every call: closes a device that is not to be kept.
  void endCall();

 private:
  platform::DriveMapCache map_;
  std::unique_ptr<DeviceReader> device_;
  std::string deviceOf_;  // the drive's device path the reader was opened for
  uint64_t openedIn_ = 0;  // the map generation it was opened in
  bool keep_ = false;
  OverlappedIo io_;
};

}  // namespace hvx::drv
