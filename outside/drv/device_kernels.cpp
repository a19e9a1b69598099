#include "outside/drv/device_kernels.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/track_geometry.h"
#include "outside/drv/transfer.h"

namespace hvx::drv {
namespace {

std::string noMediumText(const platform::Drive& drive) {
  return (drive.type == platform::kDriveCdRom ? "No disc in " : "No disk in ") + driveLabel(drive);
}

// A drive's device opened for reading only, direct where the device allows it.
class DeviceReader {
 public:
  // Throws DrvFailure; error() of the failure is kept in lastErrno for the caller's fallback.
  DeviceReader(const platform::Drive& drive, const platform::SysRoot& root) {
    const std::string label = driveLabel(drive);
    if (drive.device.empty()) throw DrvFailure("No device is known for " + label);
    const std::string path = root.path(drive.device);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail(errno, "Cannot find the device " + drive.device + " of " + label);
    // Anything but a disk or a disk image (a tape, a terminal) might act on being opened.
    if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
      throw DrvFailure("The device " + drive.device + " of " + label + " is not a block device");
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (fd_ >= 0) {
      direct_ = true;
    } else if (errno == EINVAL) {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
      const int error = errno;
      if (error == ENOMEDIUM) fail(error, noMediumText(drive));
      std::string text = "Cannot open the device " + drive.device + " of " + label + " for reading: " + systemText(error);
      if (error == EACCES || error == EPERM) text += " (direct reads of a drive need read access to its device)";
      fail(error, text);
    }
    if (::fstat(fd_, &info) != 0) fail(errno, "Cannot read the device " + drive.device + " of " + label);
    if (S_ISBLK(info.st_mode)) {
      uint64_t bytes = 0;
      int sector = 512;
      if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) fail(errno, "Cannot read the size of " + drive.device);
      if (::ioctl(fd_, BLKSSZGET, &sector) != 0 || sector < 512) sector = 512;
      bytes_ = bytes;
      blockBytes_ = static_cast<size_t>(sector);
    } else {
      bytes_ = static_cast<uint64_t>(info.st_size);
      blockBytes_ = direct_ ? kDirectAlignment : 512;
    }
  }
  ~DeviceReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  DeviceReader(const DeviceReader&) = delete;
  DeviceReader& operator=(const DeviceReader&) = delete;

  int fd() const { return fd_; }
  bool direct() const { return direct_; }
  uint64_t bytes() const { return bytes_; }
  size_t blockBytes() const { return blockBytes_; }

  void dropDirect() {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0) direct_ = false;
  }

  // The errno of the failure that ended the constructor, for the callers that can do without
  // opening the device.
  struct Failure : DrvFailure {
    Failure(int e, const std::string& text) : DrvFailure(text), error(e) {}
    int error;
  };

 private:
  [[noreturn]] void fail(int error, const std::string& text) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw Failure(error, text);
  }

  int fd_ = -1;
  bool direct_ = false;
  uint64_t bytes_ = 0;
  size_t blockBytes_ = 512;
};

// The device size from sysfs, when the device itself cannot be opened (a plain user may read
// the track count, though a seek then fails).
std::optional<uint64_t> sysfsBytes(const platform::Drive& drive, const platform::SysRoot& root) {
  for (const std::string& file : {"/sys/class/block/" + drive.blockName + "/size",
                                  "/sys/block/" + drive.diskName + "/" + drive.blockName + "/size",
                                  "/sys/block/" + drive.blockName + "/size"}) {
    if (auto sectors = root.readInteger(file); sectors && *sectors >= 0) return static_cast<uint64_t>(*sectors) * 512u;
  }
  return std::nullopt;
}

TrackGeometry geometryOf(uint64_t bytes, const platform::Drive& drive) {
  auto geometry = trackGeometry(bytes);
  if (!geometry) throw DrvFailure(noMediumText(drive));
  return *geometry;
}

}  // namespace

int32_t trackCount(const platform::Drive& drive, const DrvContext& context) {
  try {
    const DeviceReader device(drive, context.root);
    return geometryOf(device.bytes(), drive).tracks;
  } catch (const DeviceReader::Failure& failure) {
    if (failure.error == ENOMEDIUM || drive.blockName.empty()) throw;
    const auto bytes = sysfsBytes(drive, context.root);
    if (!bytes) throw;
    return geometryOf(*bytes, drive).tracks;
  }
}

void seekTrack(const platform::Drive& drive, int32_t track, const DrvContext& context) {
  const std::string label = driveLabel(drive);
  DeviceReader device(drive, context.root);
  const TrackGeometry geometry = geometryOf(device.bytes(), drive);
  if (track < 0 || track >= geometry.tracks) {
    throw DrvFailure("Track " + std::to_string(track) + " is outside " + label + " (tracks 0 to " +
                     std::to_string(geometry.tracks - 1) + ")");
  }
  const uint64_t block = device.blockBytes();
  size_t count = static_cast<size_t>(std::min<uint64_t>(block, device.bytes()));
  uint64_t offset = static_cast<uint64_t>(track) * geometry.trackBytes / block * block;
  if (offset + count > device.bytes()) offset = (device.bytes() - count) / block * block;
  if (count != block) device.dropDirect();

  AlignedBuffer buffer(std::max<size_t>(block, kDirectAlignment));
  ssize_t n = readFully(context.io, device.fd(), buffer.data(), count, offset);
  if (n < 0 && errno == EINVAL && device.direct()) {
    device.dropDirect();
    n = readFully(context.io, device.fd(), buffer.data(), count, offset);
  }
  if (n < 0) {
    throw DrvFailure("Read error on " + label + " at track " + std::to_string(track) + ": " + systemText(errno));
  }
  if (static_cast<size_t>(n) != count) {
    throw DrvFailure("Read error on " + label + " at track " + std::to_string(track) + ": the device ends early");
  }
}

}  // namespace hvx::drv
