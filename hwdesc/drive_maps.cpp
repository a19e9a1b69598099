#include "hwdesc/drive_maps.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hvx::hwdesc {

platform::DriveMap currentDriveMap(const platform::SysRoot& root) {
  // One kept map per tree; a copy leaves the lock, so a caller on another thread that finds
  // the mounts changed never rebuilds a map still in use.
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<platform::DriveMapCache>> kept;
  std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<platform::DriveMapCache>& cache = kept[root.root()];
  if (!cache) cache = std::make_unique<platform::DriveMapCache>(root);
  return cache->current();
}

}  // namespace hvx::hwdesc
