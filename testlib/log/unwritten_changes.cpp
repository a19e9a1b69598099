#include "testlib/log/unwritten_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <vector>

namespace hvxtest::unwritten {
namespace {

// What tells a file from another one made later on the same inode.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool hasBirth = false;   // the file system gives the time the file was made
  statx_timestamp born{};
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The file under `path` now (links followed, as the log's name is); nullopt when none is there.
// statx alone gives the birth time; where it is missing (an old kernel, a filter that refuses it)
// the file is known by the rest.
std::optional<Identity> identityOf(const std::string& path) {
  Identity id;
  struct statx x {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &x) == 0) {
    id.device = makedev(x.stx_dev_major, x.stx_dev_minor);
    id.inode = static_cast<ino_t>(x.stx_ino);
    id.hasBirth = (x.stx_mask & STATX_BTIME) != 0;
    id.born = x.stx_btime;
    id.size = static_cast<off_t>(x.stx_size);
    id.modified = {static_cast<time_t>(x.stx_mtime.tv_sec), static_cast<long>(x.stx_mtime.tv_nsec)};
    id.changed = {static_cast<time_t>(x.stx_ctime.tv_sec), static_cast<long>(x.stx_ctime.tv_nsec)};
    return id;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.modified = info.st_mtim;
  id.changed = info.st_ctim;
  return id;
}

// True when `now` is the file `then` described. Without a birth time on both sides only a file
// untouched since proves it: a changed one may be another file on the same inode.
bool sameFile(const Identity& then, const Identity& now) {
  if (then.device != now.device || then.inode != now.inode) return false;
  if (then.hasBirth && now.hasBirth) return then.born.tv_sec == now.born.tv_sec && then.born.tv_nsec == now.born.tv_nsec;
  return then.size == now.size && sameTime(then.modified, now.modified) && sameTime(then.changed, now.changed);
}

struct Kept {
  Identity file;
  std::string path;
  std::string why;
};

std::vector<Kept>& kept() {
  static std::vector<Kept> changes;
  return changes;
}

}  // namespace

void keep(dev_t device, ino_t inode, const std::string& path, const std::string& why) {
  drop(device, inode);
  const std::optional<Identity> file = identityOf(path);
  if (!file || file->device != device || file->inode != inode) return;
  kept().push_back(Kept{*file, path, why});
}

void drop(dev_t device, ino_t inode) {
  std::erase_if(kept(), [&](const Kept& k) { return k.file.device == device && k.file.inode == inode; });
}

std::optional<std::string> why(dev_t device, ino_t inode) {
  for (const Kept& k : kept()) {
    if (k.file.device != device || k.file.inode != inode) continue;
    const std::optional<Identity> now = identityOf(k.path);
    if (now && sameFile(k.file, *now)) return k.why;
  }
  return std::nullopt;
}

}  // namespace hvxtest::unwritten
