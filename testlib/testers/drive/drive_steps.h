#pragma once
// The step tables of the standard drive tests and the texts they show. Pure arithmetic on sizes
// in KB and tracks counted from 0; the failures are the run-time errors a test reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/export.h"

namespace hvxtest::drive {

// The letter of a drive index: the character whose code is that of "A" plus the index (C for 2).
// Error 6 when the sum leaves 32 bits, error 5 when it is no character code (codes above 127
// are the Latin-1 characters, written in UTF-8).
HVX_EXPORT std::string DriveLetter(int32_t driveIndex);

// File sizes of a read-write test in KB: firstKB doubled once per step, as many steps as
// log2(freeKB / firstKB) rounded half to even, at most maxSteps. nullopt when not one step fits
// (nothing free, less room than the first size needs, or maxSteps 0).
// Errors: 11 firstKB 0 with space free (6 when nothing is free either), 5 a negative firstKB,
// 9 a negative maxSteps, 6 a doubling beyond 32 bits.
HVX_EXPORT std::optional<std::vector<int32_t>> ReadWriteSizesKB(int64_t freeKB, int32_t firstKB, int32_t maxSteps);

// The number of positions a linear or random seek visits: percent of the track count, rounded.
// Error 9 when that is 0 or less, 6 when it leaves 32 bits.
HVX_EXPORT int32_t SeekStepCount(int32_t trackCount, int32_t trackPercent);

// The number of positions a funnel seek visits: twice the linear count. Error 9 when that is 0
// or less, 6 when it leaves 32 bits.
HVX_EXPORT int32_t FunnelStepCount(int32_t trackCount, int32_t trackPercent);

// Evenly spaced tracks from track 0, never past the last track (trackCount - 1).
HVX_EXPORT std::vector<int32_t> LinearSeekTracks(int32_t trackCount, int32_t trackPercent);

// Tracks drawn from the process-wide random sequence, each from 0 to trackCount - 1, all drawn
// before the first seek.
HVX_EXPORT std::vector<int32_t> RandomSeekTracks(int32_t trackCount, int32_t trackPercent);

// Pairs of tracks closing in from both ends: (0, last), (d, last - d), (2d, last - 2d) ... with
// FunnelStepCount positions; an odd count ends with track 0.
HVX_EXPORT std::vector<int32_t> FunnelSeekTracks(int32_t trackCount, int32_t trackPercent);

// Progress of step `done` of `steps`, in percent rounded half to even (12.5 -> 12).
HVX_EXPORT int32_t StepPercent(int32_t done, int32_t steps);

// A size in KB as the progress texts show it: "64 Kb", "1.5 Mb", "1023.9990234375 Mb", "1 Gb".
HVX_EXPORT std::string FormatSizeKB(int64_t kilobytes);

}  // namespace hvxtest::drive
