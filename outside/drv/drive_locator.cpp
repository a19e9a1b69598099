/*
 * Finds a drive by its index (A: = 0) in a drive map, and turns an index out of range or an absent
 * drive into DrvFailure.
 */
#include "outside/drv/drive_locator.h"

namespace hvx::drv {

platform::Drive driveAt(const platform::DriveMap& map, int32_t index) {
  if (index < 0 || index > 25) throw DrvFailure("Wrong drive number: " + std::to_string(index));
  const auto drive = map.byIndex(index);
  // Index 3 gives the text "There is no drive D:".
  if (!drive) throw DrvFailure(std::string("There is no drive ") + static_cast<char>('A' + index) + ":");
  return *drive;
}

platform::Drive locateDrive(int32_t index, const platform::SysRoot& root) {
  return driveAt(platform::DriveMap::build(root), index);
}

}  // namespace hvx::drv
