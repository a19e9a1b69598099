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

// The whole of a regular file read from its start through a kept descriptor, `info` its
// fstat; "" when it cannot be read.
std::string readFromStart(int fd, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || ::lseek(fd, 0, SEEK_SET) != 0) return "";
  return readAtMost(fd, kMountTableCap).value_or("");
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

DriveMapCache::DriveMapCache(SysRoot root, bool notices) : root_(std::move(root)), notices_(notices) {}

bool DriveMapCache::Watched::lookUp(const SysRoot& root, const char* absolute, int flags, bool kept, struct stat& info) {
  if (fd.get() >= 0) {
    // The live system's files cannot be replaced; a fixture tree's may be, by another file or
    // folder under the same name, which is then opened in its place.
    if (root.isLive() || kept) return true;
    if (::stat(root.path(absolute).c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) return true;
  }
  // A file is opened only once it is known to be a regular file: a tree's node in its place
  // might act on being opened.
  fd.reset((flags & O_DIRECTORY) != 0 ? root.openInside(absolute, flags) : root.openFile(absolute));
  if (fd.get() >= 0 && ::fstat(fd.get(), &info) != 0) fd.reset();
  device = fd.get() >= 0 ? info.st_dev : 0;
  inode = fd.get() >= 0 ? info.st_ino : 0;
  return fd.get() >= 0;
}

bool DriveMapCache::mountsChanged() {
  if (root_.isLive()) {
    if (mounts_.fd.get() < 0) {
      // Opened before the map is built: the kernel flags any change made from then on.
      mounts_.fd.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
      return true;
    }
    pollfd watch{mounts_.fd.get(), POLLPRI, 0};
    return ::poll(&watch, 1, 0) != 0 && (watch.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
  }
  // A fixture tree's table is read again in place.
  struct stat info {};
  std::string mounts =
      mounts_.lookUp(root_, "/proc/self/mountinfo", O_RDONLY, false, info) ? readFromStart(mounts_.fd.get(), info) : "";
  if (generation_ != 0 && mounts == mountTable_) return false;
  mountTable_ = std::move(mounts);
  return true;
}

bool DriveMapCache::devicesChanged(bool sameFolder) {
  struct stat info {};
  const bool open = block_.lookUp(root_, "/sys/block", O_RDONLY | O_DIRECTORY, sameFolder, info);
  std::string names = open ? namesIn(block_.fd.get()) : "";
  if (generation_ != 0 && names == blockNames_) return false;
  blockNames_ = std::move(names);
  return true;
}

const DriveMap& DriveMapCache::current() {
  // A fixture tree whose /proc/self and /sys folders nobody touched since the last call has
  // the same mount table and the same /sys/block folder; otherwise the watch starts afresh
  // before anything is read, so that no change made from here on goes unnoticed. The names in
  // /sys/block are read every time, on the live system and in a tree alike.
  const bool watching = notices_ && !root_.isLive();
  const bool untouched = watching && watch_.untouched();
  if (watching && !untouched) {
    watch_.arm(root_, {"/proc/self", "/sys"});
    // A table that is a link to a file elsewhere changes without a notice in its folder.
    struct stat table {};
    if (::lstat(root_.path("/proc/self/mountinfo").c_str(), &table) == 0 && S_ISLNK(table.st_mode)) watch_.disarm();
  }
  // Both questions are asked every time, so that each keeps its state up to date.
  const bool mounts = !untouched && mountsChanged();
  const bool devices = devicesChanged(untouched);
  if (generation_ == 0 || mounts || devices || (mounts_.fd.get() < 0 && root_.isLive())) {
    map_ = DriveMap::build(root_);
    ++generation_;
  }
  return map_;
}

}  // namespace hvx::platform
