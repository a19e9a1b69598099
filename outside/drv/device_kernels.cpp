/*
 * Answers a drive's track count and seeks to a track by reading one block at the track's offset.
 * The device is either one the context keeps open or one opened per call. Both take the layout
 * from the device size through trackGeometry and throw DrvFailure, naming the drive, when that
 * size gives no geometry. Seeking also throws when the track is out of range or the read fails.
 * Only trackCount falls back to the size listed in sysfs, when opening the device fails for a
 * reason other than a missing medium.
 */
#include "outside/drv/device_kernels.h"

#include <algorithm>
#include <cerrno>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/device_reader.h"
#include "outside/drv/track_geometry.h"
#include "outside/drv/transfer.h"
#include "platform/listed_disk.h"

namespace hvx::drv {
namespace {

// Runs `work` on the drive's device: the one the context keeps open, or one opened for this call.
template <typename Work>
auto withDevice(const platform::Drive& drive, const DrvContext& context, Work work) {
  if (context.devices != nullptr) return work(context.devices->open(drive, context.root));
  DeviceReader device(drive, context.root);
  return work(device);
}

// The device size from sysfs, when the device itself cannot be opened (a plain user may read
// the track count, though a seek then fails): the size of the folder that lists the drive's
// device (platform::listedBlockFolder).
std::optional<uint64_t> sysfsBytes(const platform::Drive& drive, const platform::SysRoot& root) {
  const auto folder = platform::listedBlockFolder(root, drive.blockName);
  const auto sectors = folder ? root.readInteger(*folder + "/size") : std::nullopt;
  // sysfs counts 512-byte sectors; e.g. 2880 sectors give 1,474,560 bytes.
  if (!sectors || *sectors < 0) return std::nullopt;
  return static_cast<uint64_t>(*sectors) * 512u;
}

TrackGeometry geometryOf(uint64_t bytes, const platform::Drive& drive) {
  auto geometry = trackGeometry(bytes);
  if (!geometry) throw DrvFailure(noMediumText(drive));
  return *geometry;
}

}  // namespace

int32_t trackCount(const platform::Drive& drive, const DrvContext& context) {
  try {
    return withDevice(drive, context, [&](DeviceReader& device) { return geometryOf(device.bytes(), drive).tracks; });
  } catch (const DeviceReader::Failure& failure) {
    // A missing medium, or a drive with no block name, rethrows the device's own failure.
    if (failure.error == ENOMEDIUM || drive.blockName.empty()) throw;
    const auto bytes = sysfsBytes(drive, context.root);
    if (!bytes) throw;
    return geometryOf(*bytes, drive).tracks;
  }
}

void seekTrack(const platform::Drive& drive, int32_t track, const DrvContext& context) {
  withDevice(drive, context, [&](DeviceReader& device) { seekTrackOn(device, drive, track, context.io); });
}

void seekTrackOn(DeviceReader& device, const platform::Drive& drive, int32_t track, BlockIo& io) {
  const TrackGeometry geometry = geometryOf(device.bytes(), drive);
  if (track < 0 || track >= geometry.tracks) {
    throw DrvFailure("Track " + std::to_string(track) + " is outside " + driveLabel(drive) + " (tracks 0 to " +
                     std::to_string(geometry.tracks - 1) + ")");
  }
  const uint64_t block = device.blockBytes();
  size_t count = static_cast<size_t>(std::min<uint64_t>(block, device.bytes()));
  // Rounded down to a block; e.g. track 3 of 18432-byte tracks with 4096-byte blocks gives 55296
  // bytes, rounded down to 53248.
  uint64_t offset = static_cast<uint64_t>(track) * geometry.trackBytes / block * block;
  // Pulls the read back so that it ends inside the device.
  if (offset + count > device.bytes()) offset = (device.bytes() - count) / block * block;
  // A device smaller than one block cannot be read as a whole block, so direct mode is dropped
  // first.
  if (count != block) device.dropDirect();

  AlignedBuffer buffer(std::max<size_t>(block, kDirectAlignment));
  ssize_t n = readFully(io, device.fd(), buffer.data(), count, offset);
  // A direct read refused with EINVAL is retried once without direct mode.
  if (n < 0 && errno == EINVAL && device.direct()) {
    device.dropDirect();
    n = readFully(io, device.fd(), buffer.data(), count, offset);
  }
  if (n < 0) {
    throw DrvFailure("Read error on " + driveLabel(drive) + " at track " + std::to_string(track) + ": " + systemText(errno));
  }
  if (static_cast<size_t>(n) != count) {
    throw DrvFailure("Read error on " + driveLabel(drive) + " at track " + std::to_string(track) + ": the device ends early");
  }
}

}  // namespace hvx::drv
