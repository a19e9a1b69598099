#pragma once
// Asks the hardware-description library HalvexDisc whether it can describe one hard disk.
#include <cstdint>
#include <string>

namespace hvxtest::drive {

struct DescriptionOutcome {
  bool described = false;
  int32_t errorCode = 0;    // HalvexDisc's last error when not described
  std::string errorText;
};

// HXHW_GetXMLDescription for component 3 (hard disks) and the given index into a document the
// library makes; the document is released unread. A missing library or function raises the
// run-time errors of lazy binding (53, 453).
DescriptionOutcome DescribeHardDisk(int32_t index);

}  // namespace hvxtest::drive
