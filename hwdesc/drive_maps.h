#pragma once
// The drive map of a system tree, kept between calls and built again only when the tree's
// mounts or block devices change: building it walks all of /sys/block, which costs more than
// a whole description class once warm.
#include "platform/drive_map.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

platform::DriveMap currentDriveMap(const platform::SysRoot& root);

}  // namespace hvx::hwdesc
