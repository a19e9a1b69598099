#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/drive_map.h"

namespace hvx::platform {
namespace {

constexpr size_t kMountTableCap = 16 << 20;

}  // namespace

DriveMapCache::DriveMapCache(SysRoot root) : root_(std::move(root)) {}

DriveMapCache::~DriveMapCache() {
  if (mountsFd_ >= 0) ::close(mountsFd_);
}

bool DriveMapCache::mountsChanged() {
  if (root_.isLive()) {
    if (mountsFd_ < 0) {
      // Opened before the map is built: the kernel flags any change made from then on.
      mountsFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      return true;
    }
    pollfd watch{mountsFd_, POLLPRI, 0};
    return ::poll(&watch, 1, 0) != 0 && (watch.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
  }
  std::string mounts = root_.readFile("/proc/self/mountinfo", kMountTableCap).value_or("");
  if (generation_ != 0 && mounts == mounts_) return false;
  mounts_ = std::move(mounts);
  return true;
}

const DriveMap& DriveMapCache::current() {
  // Both questions are asked every time, so that each keeps its state up to date.
  const bool mounts = mountsChanged();
  std::vector<std::string> blockNames = root_.list("/sys/block");
  const bool devices = blockNames != blockNames_;
  if (generation_ == 0 || mounts || devices || (mountsFd_ < 0 && root_.isLive())) {
    blockNames_ = std::move(blockNames);
    map_ = DriveMap::build(root_);
    ++generation_;
  }
  return map_;
}

}  // namespace hvx::platform
