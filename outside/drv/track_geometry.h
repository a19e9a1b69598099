#pragma once
// How a device's bytes are divided into tracks.
//
// Floppy media of the standard sizes keep their real geometry (cylinders x heads tracks of
// sectors-per-track sectors). Every other device is counted in synthetic tracks of 1 MiB, its
// last partial track left out; a device smaller than that is one track. With 1 MiB tracks a
// 1 TB disk has about 950,000 tracks, small enough for the tester's 32-bit track arithmetic.
#include <cstdint>
#include <optional>

namespace hvx::drv {

inline constexpr uint64_t kSyntheticTrackBytes = 1u << 20;

struct TrackGeometry {
  uint64_t trackBytes = 0;
  int32_t tracks = 0;
};

// nullopt for an empty device.
std::optional<TrackGeometry> trackGeometry(uint64_t deviceBytes);

}  // namespace hvx::drv
