#pragma once
#include <cstdint>
#include <memory>

#include "runtime/export.h"

namespace hvxtest {

// The drive letters present and the type of each, as the USB test counts removable drives.
class ILogicalDrives {
 public:
  virtual ~ILogicalDrives() = default;
  // Bit mask of the letters present, bit 0 = A:; 0 when it cannot be read.
  virtual uint32_t GetLogicalDrives() = 0;
  // Drive type of a letter: 2 removable, 3 fixed, 5 CD/DVD, 0 unknown.
  virtual int32_t GetDriveType(char letter) = 0;
};

// The computer's own drives, from the system's drive map as it is at each GetLogicalDrives.
HVX_EXPORT std::unique_ptr<ILogicalDrives> MakeSystemLogicalDrives();

}  // namespace hvxtest
