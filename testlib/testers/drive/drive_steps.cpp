#include "testlib/testers/drive/drive_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/bas_tests.h"

namespace hvxtest::drive {
namespace {

// A step count from a 64-bit product: the products of a large disk's track count and the
// percentage stay exact; only a count that itself leaves 32 bits is an overflow.
int32_t CountOf(int64_t product) {
  const int32_t n = hvx::toInt32(hvx::roundHalfEven(static_cast<double>(product) / 100.0));
  if (n <= 0) throw hvx::RuntimeError(hvx::kErrSubscript);  // no step table can be made
  return n;
}

int32_t Clamp(double track, int32_t trackCount) {
  const double rounded = hvx::roundHalfEven(track);
  return static_cast<int32_t>(std::clamp(rounded, 0.0, static_cast<double>(trackCount - 1)));
}

// The exact decimal value of a quotient by a power of two (at most ten decimals), without
// trailing zeros and without a point when it is whole.
std::string GeneralNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10f", value);
  std::string out(text);
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

std::string DriveLetter(int32_t driveIndex) {
  const int32_t code = hvx::add32('A', driveIndex);
  if (code < 0 || code > 255) throw hvx::RuntimeError(hvx::kErrInvalidCall);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return std::string{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

std::optional<std::vector<int32_t>> ReadWriteSizesKB(int64_t freeKB, int32_t firstKB, int32_t maxSteps) {
  if (firstKB == 0) throw hvx::RuntimeError(freeKB > 0 ? hvx::kErrDivisionByZero : hvx::kErrOverflow);
  const double ratio = static_cast<double>(freeKB) / firstKB;
  if (ratio < 0) throw hvx::RuntimeError(hvx::kErrInvalidCall);  // logarithm of a negative ratio
  // A full drive, or one with less room than the first size, has no step to offer: that is the
  // insufficient-space failure, not an arithmetic error.
  if (ratio == 0) return std::nullopt;
  int32_t steps = hvx::toInt16(std::log(ratio) / std::log(2.0));
  if (steps < 0) return std::nullopt;
  steps = std::min(steps, maxSteps);
  if (steps == 0) return std::nullopt;
  if (steps < 0) throw hvx::RuntimeError(hvx::kErrSubscript);

  std::vector<int32_t> sizes;
  sizes.reserve(static_cast<size_t>(steps));
  int32_t size = firstKB;
  for (int32_t k = 1; k <= steps; ++k) {
    if (k > 1) size = hvx::mul32(size, 2);
    sizes.push_back(size);
  }
  return sizes;
}

int32_t SeekStepCount(int32_t trackCount, int32_t trackPercent) {
  return CountOf(static_cast<int64_t>(trackPercent) * trackCount);
}

int32_t FunnelStepCount(int32_t trackCount, int32_t trackPercent) {
  return CountOf(static_cast<int64_t>(trackCount) * 2 * trackPercent);
}

std::vector<int32_t> LinearSeekTracks(int32_t trackCount, int32_t trackPercent) {
  const int32_t n = SeekStepCount(trackCount, trackPercent);
  const double spacing = static_cast<double>(trackCount) / n;
  std::vector<int32_t> tracks(static_cast<size_t>(n));
  // Above 100 % the spacing is below one track and the last position would round onto the
  // track count itself; every position stays on the drive.
  for (int32_t k = 1; k <= n; ++k) tracks[static_cast<size_t>(k - 1)] = Clamp(spacing * (k - 1), trackCount);
  return tracks;
}

std::vector<int32_t> RandomSeekTracks(int32_t trackCount, int32_t trackPercent) {
  const int32_t n = SeekStepCount(trackCount, trackPercent);
  std::vector<int32_t> tracks(static_cast<size_t>(n));
  for (int32_t& track : tracks) track = basTests::RandomInRange(0, trackCount - 1);
  return tracks;
}

std::vector<int32_t> FunnelSeekTracks(int32_t trackCount, int32_t trackPercent) {
  const int32_t n = FunnelStepCount(trackCount, trackPercent);
  const double spacing = 2.0 * trackCount / n;
  const int32_t last = trackCount - 1;
  std::vector<int32_t> tracks(static_cast<size_t>(n), 0);
  // The outer end of each pair is the last track, never the track count: tracks run from 0 to
  // count - 1.
  for (int32_t j = 1; j <= n / 2; ++j) {
    const int32_t inner = Clamp(spacing * (j - 1), trackCount);
    tracks[static_cast<size_t>(2 * j - 2)] = inner;
    tracks[static_cast<size_t>(2 * j - 1)] = last - inner;
  }
  return tracks;
}

int32_t StepPercent(int32_t done, int32_t steps) {
  return hvx::toInt32(static_cast<double>(done) * 100.0 / steps);
}

std::string FormatSizeKB(int64_t kilobytes) {
  if (kilobytes < 1024) return std::to_string(kilobytes) + " Kb";
  const double megabytes = static_cast<double>(kilobytes) / 1024.0;
  if (kilobytes < 1048576) return GeneralNumber(megabytes) + " Mb";
  // Whole megabytes, then gigabytes; kept in a double, so no size is too large to show.
  return GeneralNumber(hvx::roundHalfEven(megabytes) / 1024.0) + " Gb";
}

}  // namespace hvxtest::drive
