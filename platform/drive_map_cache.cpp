#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/drive_map.h"

namespace hvx::platform {
namespace {

constexpr size_t kMountTableCap = 16 << 20;

// The whole of a regular file read from its start through a kept descriptor; "" when it
// cannot be read.
std::string readFromStart(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return "";
  std::string content;
  // One byte more than the size: a read that comes back short has reached the end.
  size_t want = std::min(static_cast<size_t>(info.st_size), kMountTableCap) + 1;
  while (content.size() < kMountTableCap) {
    const size_t at = content.size();
    content.resize(at + want);
    const ssize_t got = ::pread(fd, content.data() + at, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) {
      content.resize(at);
      continue;
    }
    content.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got <= 0 || static_cast<size_t>(got) < want) break;
    want = 4096;
  }
  return content;
}

// The names in a folder through a kept descriptor, in the order the file system gives them,
// each followed by '/'; "" when it cannot be read.
std::string namesIn(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return "";
  std::string names;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "";
    if (got == 0) return names;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      names += entry->d_name;
      names += '/';
    }
  }
}

}  // namespace

DriveMapCache::DriveMapCache(SysRoot root) : root_(std::move(root)) {}

bool DriveMapCache::mountsChanged() {
  if (root_.isLive()) {
    if (mountsFd_.get() < 0) {
      // Opened before the map is built: the kernel flags any change made from then on.
      mountsFd_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
      return true;
    }
    pollfd watch{mountsFd_.get(), POLLPRI, 0};
    return ::poll(&watch, 1, 0) != 0 && (watch.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
  }
  // A fixture tree's table: read again through the kept descriptor, unless the file was
  // replaced or removed meanwhile (its kept inode has no name left), then looked up afresh.
  struct stat info {};
  if (mountsFd_.get() >= 0 && (::fstat(mountsFd_.get(), &info) != 0 || info.st_nlink == 0)) mountsFd_.reset();
  if (mountsFd_.get() < 0) mountsFd_.reset(root_.openInside("/proc/self/mountinfo", O_RDONLY));
  std::string mounts = mountsFd_.get() >= 0 ? readFromStart(mountsFd_.get()) : "";
  if (generation_ != 0 && mounts == mounts_) return false;
  mounts_ = std::move(mounts);
  return true;
}

bool DriveMapCache::devicesChanged() {
  if (blockFd_.get() < 0) blockFd_.reset(root_.openInside("/sys/block", O_RDONLY | O_DIRECTORY));
  std::string names = blockFd_.get() >= 0 ? namesIn(blockFd_.get()) : "";
  if (names.empty()) {
    // An empty or unreadable folder may have been removed and made again: look it up afresh.
    blockFd_.reset(root_.openInside("/sys/block", O_RDONLY | O_DIRECTORY));
    if (blockFd_.get() >= 0) names = namesIn(blockFd_.get());
  }
  if (generation_ != 0 && names == blockNames_) return false;
  blockNames_ = std::move(names);
  return true;
}

const DriveMap& DriveMapCache::current() {
  // Both questions are asked every time, so that each keeps its state up to date.
  const bool mounts = mountsChanged();
  const bool devices = devicesChanged();
  if (generation_ == 0 || mounts || devices || (mountsFd_.get() < 0 && root_.isLive())) {
    map_ = DriveMap::build(root_);
    ++generation_;
  }
  return map_;
}

}  // namespace hvx::platform
