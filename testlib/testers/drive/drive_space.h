#pragma once
// Where the drive tester learns how much room a drive has.
#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/export.h"

namespace hvxtest::drive {

// Run-time error of a drive that has no medium or whose file system cannot be read.
constexpr int kErrDiskNotReady = 71;

class HVX_EXPORT IDriveSpace {
 public:
  virtual ~IDriveSpace() = default;
  // Bytes the current user may still write on the drive with this index (A: = 0), or for a
  // read-only medium (a CD/DVD) the bytes of data it holds, which its tests read instead;
  // nullopt when there is no such drive. Raises run-time error 71 "Disk not ready" (with the
  // reason) for a drive without a mounted medium (an empty CD or floppy drive, a stick that is
  // not mounted) or whose file system cannot be asked.
  virtual std::optional<uint64_t> AvailableBytes(int32_t driveIndex) const = 0;
};

// The system's drives: the platform's drive letters and the file system of each mount point.
HVX_EXPORT std::shared_ptr<const IDriveSpace> SystemDriveSpace();

}  // namespace hvxtest::drive
