/*
 * Maps a device size to its track layout. A size found in the floppy table gives tracks of
 * sectors-per-track times 512 bytes, cylinders times heads of them; any other size gets 1 MiB
 * tracks.
 */
#include "outside/drv/track_geometry.h"

#include <algorithm>
#include <limits>

namespace hvx::drv {
namespace {

struct FloppyFormat {
  uint64_t bytes;
  int32_t cylinders;
  int32_t heads;
  int32_t sectorsPerTrack;
};

constexpr FloppyFormat kFloppyFormats[] = {
    {368640, 40, 2, 9},     // 360 KB
    {737280, 80, 2, 9},     // 720 KB
    {1228800, 80, 2, 15},   // 1.2 MB
    {1474560, 80, 2, 18},   // 1.44 MB
    {2949120, 80, 2, 36},   // 2.88 MB
};

}  // namespace

std::optional<TrackGeometry> trackGeometry(uint64_t deviceBytes) {
  if (deviceBytes == 0) return std::nullopt;
  for (const FloppyFormat& format : kFloppyFormats) {
    if (format.bytes == deviceBytes) {
      // The 1.44 MB format gives 18 x 512 = 9216-byte tracks and 80 x 2 = 160 tracks.
      return TrackGeometry{static_cast<uint64_t>(format.sectorsPerTrack) * 512u, format.cylinders * format.heads};
    }
  }
  // A 3.5 MiB device gives 3 tracks; 500 KiB gives 0, raised to 1.
  const uint64_t tracks = std::max<uint64_t>(1, deviceBytes / kSyntheticTrackBytes);
  return TrackGeometry{kSyntheticTrackBytes,
                       static_cast<int32_t>(std::min<uint64_t>(tracks, std::numeric_limits<int32_t>::max()))};
}

}  // namespace hvx::drv
