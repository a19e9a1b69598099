#include "outside/drv/drive_locator.h"

namespace hvx::drv {

platform::Drive locateDrive(int32_t index, const platform::SysRoot& root) {
  if (index < 0 || index > 25) throw DrvFailure("Wrong drive number: " + std::to_string(index));
  const auto drive = platform::DriveMap::build(root).byIndex(index);
  if (!drive) throw DrvFailure(std::string("There is no drive ") + static_cast<char>('A' + index) + ":");
  return *drive;
}

}  // namespace hvx::drv
