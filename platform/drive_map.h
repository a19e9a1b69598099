#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/sysroot.h"
#include "platform/unique_fd.h"

namespace hvx::platform {

// Windows drive types the system speaks in.
enum DriveType : int32_t { kDriveUnknown = 0, kDriveRemovable = 2, kDriveFixed = 3, kDriveCdRom = 5 };

struct Drive {
  char letter = 0;            // 'A'..'Z'
  int32_t index = 0;          // A: = 0
  DriveType type = kDriveUnknown;
  std::string device;         // "/dev/sda1"; "" when unknown
  std::string blockName;      // "sda1", "sr0", "fd0"
  std::string diskName;       // whole disk: "sda", "sr0", "fd0"
  // "" when not mounted (a CD without medium, an unmounted floppy). A path of the system tree,
  // like `device`: its folder is looked up inside the tree (SysRoot::openInside), never as is.
  std::string mountPoint;
  std::string fileSystem;     // "ext4", "vfat", "iso9660"; "" when not mounted
  bool readOnly = false;      // mounted read-only
};

// Linux storage under Windows drive letters: floppies A: and B:, then fixed drives from C:
// (the root file system first, then the other mounted block-device file systems in mount
// order), then removable media, then CD/DVD drives. Built from /proc/self/mountinfo and
// /sys/block through a SysRoot.
class DriveMap {
 public:
  static DriveMap build(const SysRoot& root = SysRoot::system());

  const std::vector<Drive>& drives() const { return drives_; }
  std::optional<Drive> byLetter(char letter) const;      // 'c' or 'C'
  std::optional<Drive> byIndex(int32_t index) const;     // A: = 0
  std::vector<Drive> ofType(DriveType type) const;
  // Bit mask of the letters of one type (bit 0 = A:).
  uint32_t maskOf(DriveType type) const;

 private:
  std::vector<Drive> drives_;
};

// The drive map kept from call to call and built again only when the drives may have changed:
// when the mount table (/proc/self/mountinfo) or the list of block devices (/sys/block) differs
// from the one the map was built from. Both are watched through descriptors kept open, so an
// unchanged system costs a few system calls: a change of the mount table is learned from the
// kernel without reading it (poll on the live mountinfo; file change notices in a fixture
// tree, whose table is read again after a notice); the names in /sys/block are read again in
// place. One thread at a time.
class DriveMapCache {
 public:
  // `notices`: a fixture tree is watched with file change notices rather than read again at
  // every call. Each watching cache holds an inotify instance, of which a user has few (128 by
  // default), so only an owner that asks call after call and keeps one cache at a time asks
  // for them.
  explicit DriveMapCache(SysRoot root, bool notices = false);
  DriveMapCache(const DriveMapCache&) = delete;
  DriveMapCache& operator=(const DriveMapCache&) = delete;

  const SysRoot& root() const { return root_; }
  const DriveMap& current();
  // How many times the map has been built: whoever keeps something of a drive (an open device)
  // lets it go when this moves.
  uint64_t generation() const { return generation_; }

 private:
  // A file or folder watched through a descriptor kept open.
  struct Watched {
    UniqueFd fd{-1};
    uint64_t device = 0;  // what it was opened as, to notice a replacement in a fixture tree
    uint64_t inode = 0;
    // Opens it when it is not open or was replaced (unless `kept`: known to be the same);
    // `info` is its stat when it was looked at. False when it cannot be opened.
    bool lookUp(const SysRoot& root, const char* absolute, int flags, bool kept, struct stat& info);
  };

  bool mountsChanged();
  bool devicesChanged(bool sameFolder);

  SysRoot root_;
  Watched mounts_;          // live: watched with poll; a fixture tree's: read again in place
  std::string mountTable_;  // the mount table of a fixture tree, compared as text
  Watched block_;           // /sys/block, its names read again in place
  std::string blockNames_;
  bool notices_;
  FolderWatch watch_;       // a fixture tree's /proc/self and /sys
  DriveMap map_;
  uint64_t generation_ = 0;
};

}  // namespace hvx::platform
