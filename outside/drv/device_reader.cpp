#include "outside/drv/device_reader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "outside/drv/aligned_buffer.h"
#include "platform/listed_disk.h"
#include "platform/unique_fd.h"

namespace hvx::drv {
namespace {

// Why a device could not be opened: the system's text and what it means for a drive.
std::string openFailureReason(int error) {
  const std::string hint = deviceOpenHint(error, ::geteuid() == 0);
  return "(" + systemText(error) + (hint.empty() ? "" : "; " + hint) + ")";
}

}  // namespace

std::string deviceOpenHint(int error, bool asRoot) {
  switch (error) {
    case EACCES:
      // The file permissions: root passes them, so only another user is told of the group.
      if (!asRoot) return "direct reads of a drive need read access to its device, usually given to root or the disk group";
      [[fallthrough]];
    case EPERM:
      // Refused whatever the file permissions say: the kernel, a container or a virtual
      // machine's device policy, or a security module keeps the device from this program.
      return asRoot ? "the system refuses this device even to root (a virtual machine, a container or a security "
                      "policy may keep it back)"
                    : "the system refuses this device whatever its file permissions (a virtual machine, a container "
                      "or a security policy may keep it back)";
    case EBUSY: return "another program holds the device for itself";
    case ENOENT:
    case ENXIO:
    case ENODEV: return "the device is missing: unplugged or switched off";
    default: return {};
  }
}

std::string noMediumText(const platform::Drive& drive) {
  return (drive.type == platform::kDriveCdRom ? "No disc in " : "No disk in ") + driveLabel(drive);
}

DeviceReader::DeviceReader(const platform::Drive& drive, const platform::SysRoot& root)
    : root_(root), device_(drive.device) {
  const std::string label = driveLabel(drive);
  if (drive.device.empty()) throw DrvFailure("No device is known for " + label);
  // Through the tree like every device node: resolved inside it, looked at before it is
  // opened, and opened only when it is a disk image or the very disk the tree lists for the
  // drive (a tape, a terminal or another disk under the drive's name might act on being
  // opened, or be the wrong disk). `lookedAt` tells a node that was found from one that was not.
  const platform::SysRoot::DeviceCheck listed = platform::isListedDisk(root, drive.blockName);
  bool lookedAt = false;
  bool unlisted = false;
  const auto found = [&](const struct stat& node) {
    lookedAt = true;
    unlisted = !listed(node);
    return !unlisted;
  };
  using Kind = platform::SysRoot::DeviceKind;
  constexpr auto kForData = platform::SysRoot::DeviceOpening::kForData;
  fd_ = root.openDevice(drive.device, Kind::kBlock, O_RDONLY | O_DIRECT, found, kForData);
  if (fd_ >= 0) {
    direct_ = true;
  } else if (errno == EINVAL && lookedAt) {
    fd_ = root.openDevice(drive.device, Kind::kBlock, O_RDONLY, found, kForData);
  }
  if (fd_ < 0) {
    const int error = errno;
    const std::string named = drive.device + " of " + label;
    if (!lookedAt && error == ENODEV) throw DrvFailure("The device " + named + " is not a block device");
    if (unlisted) {
      throw DrvFailure("The device " + named + " is not the disk the system lists" +
                       (drive.blockName.empty() ? std::string() : " as " + drive.blockName));
    }
    if (!lookedAt) fail(error, "Cannot find the device " + named + " " + openFailureReason(error));
    if (error == ENOMEDIUM) fail(error, noMediumText(drive));
    fail(error, "Cannot open the device " + named + " for reading " + openFailureReason(error));
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    fail(error, "Cannot read the device " + drive.device + " of " + label + " (" + systemText(error) + ")");
  }
  blockDevice_ = S_ISBLK(info.st_mode);
  rdev_ = info.st_rdev;
  fileDev_ = info.st_dev;
  inode_ = info.st_ino;
  if (!readSize()) {
    const int error = errno;
    fail(error, "Cannot read the size of the device " + drive.device + " of " + label + " (" + systemText(error) + ")");
  }
}

DeviceReader::~DeviceReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool DeviceReader::readSize() {
  if (blockDevice_) {
    uint64_t bytes = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return false;
    // The sector size is asked again only with a new size (a medium changed).
    if (bytes != bytes_ || !sizeRead_) {
      int sector = 512;
      if (::ioctl(fd_, BLKSSZGET, &sector) != 0 || sector < 512) sector = 512;
      blockBytes_ = static_cast<size_t>(sector);
    }
    bytes_ = bytes;
  } else {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return false;
    fileSize(info);
  }
  sizeRead_ = true;
  return true;
}

void DeviceReader::fileSize(const struct stat& info) {
  bytes_ = static_cast<uint64_t>(info.st_size);
  blockBytes_ = direct_ ? kDirectAlignment : 512;
}

bool DeviceReader::stillCurrent() {
  // The path looked up inside the tree again, as when it was opened.
  const platform::UniqueFd node(root_.openInside(device_, O_PATH));
  struct stat info {};
  if (node.get() < 0 || ::fstat(node.get(), &info) != 0) return false;
  if (blockDevice_) return S_ISBLK(info.st_mode) && info.st_rdev == rdev_ && readSize();
  // The path's file is the one held: its size is in the answer already.
  if (!S_ISREG(info.st_mode) || info.st_dev != fileDev_ || info.st_ino != inode_) return false;
  fileSize(info);
  return true;
}

void DeviceReader::dropDirect() {
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0) direct_ = false;
}

void DeviceReader::fail(int error, const std::string& text) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw Failure(error, text);
}

}  // namespace hvx::drv
