#include "tests/support/scratch_mount.h"

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"
#include "tests/support/command.h"
#include "tests/support/pts_in_tree.h"

namespace hvx::testsupport {
namespace {

using platform::UniqueFd;

// Room enough for mkfs.btrfs's smallest file system; the image is sparse, so it costs little.
constexpr off_t kImageBytes = off_t{128} << 20;

std::string systemText(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

}  // namespace

const char* kindName(ScratchMount::Kind kind) {
  switch (kind) {
    case ScratchMount::Kind::kBtrfs:
      return "btrfs";
    case ScratchMount::Kind::kBtrfsSubvolume:
      return "btrfs subvolume";
    case ScratchMount::Kind::kOverlay:
      return "overlay";
  }
  return "?";
}

ScratchMount::ScratchMount(Kind kind) {
  if (::geteuid() != 0) {
    reason_ = std::string("mounting a ") + kindName(kind) + " file system needs root";
    return;
  }
  std::string why;
  if (!ownMountNamespace(why)) {
    reason_ = why;
    return;
  }
  // The folder is reachable by every user, so that programs of another user can reach path().
  ::chmod(folder_.path().c_str(), 0755);
  mountPoint_ = folder_.path() + "/mounted";
  if (::mkdir(mountPoint_.c_str(), 0755) != 0) {
    reason_ = systemText("the mount point cannot be made");
    return;
  }
  if (kind == Kind::kOverlay) {
    mountOverlay();
  } else {
    mountBtrfs();
  }
  if (!reason_.empty()) return;
  if (kind == Kind::kBtrfsSubvolume) {
    // A subvolume has a device number of its own, unlike any other on the machine.
    UniqueFd top(::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    btrfs_ioctl_vol_args args{};
    std::strncpy(args.name, "subvolume", sizeof args.name - 1);
    if (top.get() < 0 || ::ioctl(top.get(), BTRFS_IOC_SUBVOL_CREATE, &args) != 0) {
      reason_ = systemText("no btrfs subvolume can be made");
      return;
    }
    path_ = mountPoint_ + "/subvolume/files";
  } else {
    path_ = mountPoint_ + "/files";
  }
  if (::mkdir(path_.c_str(), 0777) != 0 || ::chmod(path_.c_str(), 0777) != 0) {
    reason_ = systemText("no folder can be made on it");
    path_.clear();
  }
}

void ScratchMount::mountBtrfs() {
  const std::string mkfs = requireTool("mkfs.btrfs", "btrfs-progs");
  if (mkfs.empty()) {
    reason_ = "mkfs.btrfs is missing (package btrfs-progs)";
    return;
  }
  // The image: a new file of our own, formatted here.
  const std::string image = folder_.path() + "/btrfs.img";
  {
    UniqueFd made(::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (made.get() < 0 || ::ftruncate(made.get(), kImageBytes) != 0) {
      reason_ = systemText("the image file cannot be made");
      return;
    }
  }
  const CommandResult formatted = runCommand({mkfs, "-q", image});
  if (!formatted.succeeded()) {
    reason_ = "mkfs.btrfs fails on an image file: " + formatted.output;
    return;
  }
  UniqueFd backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (backing.get() < 0 || control.get() < 0) {
    reason_ = systemText("no loop device can be had");
    return;
  }
  // Another process may take the free device first: then the next one. The device lets go of
  // the image by itself once it is unmounted and closed (autoclear).
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
    if (number < 0) break;
    const std::string device = "/dev/loop" + std::to_string(number);
    UniqueFd loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    if (loop.get() < 0) continue;
    loop_config config{};
    config.fd = static_cast<__u32>(backing.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) != 0) {
      if (errno == EBUSY) continue;
      break;
    }
    if (::mount(device.c_str(), mountPoint_.c_str(), "btrfs", 0, nullptr) != 0) {
      reason_ = systemText("btrfs cannot be mounted here");
      return;
    }
    mounted_ = true;
    return;
  }
  reason_ = systemText("no loop device can be had");
}

void ScratchMount::mountOverlay() {
  const std::string base = folder_.path();
  for (const char* name : {"/lower", "/upper", "/work"}) {
    if (::mkdir((base + name).c_str(), 0755) != 0) {
      reason_ = systemText("the overlay's folders cannot be made");
      return;
    }
  }
  const std::string options = "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
  if (::mount("overlay", mountPoint_.c_str(), "overlay", 0, options.c_str()) != 0) {
    reason_ = systemText("an overlay cannot be mounted here");
    return;
  }
  mounted_ = true;
}

ScratchMount::~ScratchMount() {
  // Before the folder goes: it is never emptied through the mount. A file system still in use
  // is detached at once and goes when its last user lets go.
  if (mounted_ && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

ReadOnlyView::ReadOnlyView(const std::string& folder) {
  if (!ownMountNamespace(reason_)) return;
  if (::mount(folder.c_str(), path().c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = systemText(folder + " cannot be bound");
    return;
  }
  mounted_ = true;
  if (::mount(nullptr, path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    reason_ = systemText("the bound folder cannot be made read-only");
  }
}

ReadOnlyView::~ReadOnlyView() {
  // Before the mount point goes: it is never emptied through the mount.
  if (mounted_ && ::umount2(path().c_str(), 0) != 0) ::umount2(path().c_str(), MNT_DETACH);
}

}  // namespace hvx::testsupport
