// The drive tests' step tables: doubling file sizes and their cap, linear, random and funnel
// seek positions, progress percentages, size texts and drive letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <vector>

#include "runtime/error.h"
#include "runtime/random.h"
#include "testlib/testers/drive/drive_steps.h"

namespace hvxtest::drive {
namespace {

using Table = std::vector<int32_t>;

// Runs f and returns the number of the hvx::RuntimeError it throws, or 0 when f returns; any other
// exception leaves the test. The table tests and the funnel sweep compare error numbers with it,
// or probe whether a call fails, without a try block each.
template <typename F>
int ErrorOf(F&& f) {
  try {
    f();
  } catch (const hvx::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// The table expected of ReadWriteSizesKB: count sizes doubling from first, so Doubling(64, 4) is
// {64, 128, 256, 512}.
Table Doubling(int32_t first, int count) {
  Table sizes;
  for (int k = 0; k < count; ++k) sizes.push_back(first << k);
  return sizes;
}

TEST(ReadWriteSizes, DoubleFromTheFirstSizeUpToTheCap) {
  // A nullopt want means no table at all, not an empty one. Free room equal to the first size, or
  // 90 KB against 64 KB, still gives none, while 1024 KB, sixteen times 64, gives four sizes. 3 TB
  // in KB passes int32, yet must still give the capped ten.
  struct Case {
    const char* what;
    int64_t freeKB;
    int32_t firstKB, maxSteps;
    std::optional<Table> want;
  };
  const Case cases[] = {
      {"10 GB free: 17 steps capped to 10", 10485760, 64, 10, Doubling(64, 10)},
      {"16 times the first size: 4 steps", 1024, 64, 10, Doubling(64, 4)},
      {"3 TB free is no overflow", int64_t{3} << 30, 64, 10, Doubling(64, 10)},
      {"room for less than one step (s = 0)", 64, 64, 10, std::nullopt},
      {"up to the first size times root 2", 90, 64, 10, std::nullopt},
      {"a full drive", 0, 64, 10, std::nullopt},
      {"less room than the first size needs", 40, 64, 10, std::nullopt},
      {"no steps allowed", 10485760, 64, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadWriteSizesKB(c.freeKB, c.firstKB, c.maxSteps), c.want);
  }
}

TEST(ReadWriteSizes, ArithmeticErrors) {
  struct Case {
    const char* what;
    int64_t freeKB;
    int32_t firstKB, maxSteps;
    int error;
  };
  // A first size of 0 fails as division by zero with 1000 KB free, but as overflow when nothing is
  // free either. In the last case 2^30 KB leaves int32 at its first doubling.
  const Case cases[] = {
      {"first size 0", 1000, 0, 10, hvx::kErrDivisionByZero},
      {"nothing free and first size 0", 0, 0, 10, hvx::kErrOverflow},
      {"negative first size", 1000, -64, 10, hvx::kErrInvalidCall},
      {"negative step cap", 10485760, 64, -1, hvx::kErrSubscript},
      {"a doubling beyond 32 bits", int64_t{1} << 40, 1 << 30, 3, hvx::kErrOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf([&] { ReadWriteSizesKB(c.freeKB, c.firstKB, c.maxSteps); }), c.error);
  }
}

// Fifty percent of 1000 tracks gives 500 positions two tracks apart, from 0 to 998; 100 % of 8
// tracks visits each track once.
TEST(SeekTracks, LinearIsEvenlySpacedFromTrackZero) {
  Table half;
  for (int32_t t = 0; t < 1000; t += 2) half.push_back(t);
  EXPECT_EQ(LinearSeekTracks(1000, 50), half);
  EXPECT_EQ(LinearSeekTracks(8, 100), (Table{0, 1, 2, 3, 4, 5, 6, 7}));
  // Above 100 % positions crowd, but the last one stays on the last track.
  const Table crowded = LinearSeekTracks(10, 200);
  EXPECT_EQ(crowded.size(), 20u);
  EXPECT_EQ(crowded.front(), 0);
  EXPECT_EQ(*std::max_element(crowded.begin(), crowded.end()), 9);
}

TEST(SeekTracks, FunnelPairsCloseInFromBothEndsWithoutPassingTheLastTrack) {
  // At 100 % of 100 tracks there are 200 positions, one pair per track: position 2j is track j
  // from the start and 2j + 1 is track 99 − j from the end.
  const Table t = FunnelSeekTracks(100, 100);
  ASSERT_EQ(t.size(), 200u);
  for (int32_t j = 0; j < 100; ++j) {
    EXPECT_EQ(t[2 * j], j);
    EXPECT_EQ(t[2 * j + 1], 99 - j);
  }
  // An odd count ends with a seek to track 0.
  EXPECT_EQ(FunnelSeekTracks(3, 50), (Table{0, 2, 0}));
  // Only the bounds are checked here: every position must lie in 0 to count − 1.
  for (int32_t count : {1, 2, 7, 160, 1001})
    for (int32_t percent : {1, 33, 50, 100, 150, 300}) {
      if (ErrorOf([&] { FunnelStepCount(count, percent); }) != 0) continue;  // too few tracks for one pair
      const Table tracks = FunnelSeekTracks(count, percent);
      EXPECT_LE(*std::max_element(tracks.begin(), tracks.end()), count - 1) << count << " " << percent;
      EXPECT_GE(*std::min_element(tracks.begin(), tracks.end()), 0) << count << " " << percent;
    }
}

TEST(SeekTracks, RandomTracksStayOnTheDrive) {
  // The fixed seed makes the draw repeat on every run.
  hvx::randomize(7);
  const Table t = RandomSeekTracks(50, 100);
  ASSERT_EQ(t.size(), 50u);
  EXPECT_GE(*std::min_element(t.begin(), t.end()), 0);
  EXPECT_LE(*std::max_element(t.begin(), t.end()), 49);
  EXPECT_GT(std::set<int32_t>(t.begin(), t.end()).size(), 10u);  // drawn, not one value
}

TEST(SeekTracks, Counts) {
  // Counts are tracks × percent / 100 rounded half to even, as 1.5 → 2 and 2.5 → 2 show.
  EXPECT_EQ(SeekStepCount(1000, 50), 500);
  EXPECT_EQ(SeekStepCount(3, 50), 2);  // 1.5 rounds to 2
  EXPECT_EQ(SeekStepCount(5, 50), 2);  // 2.5 rounds to 2
  EXPECT_EQ(FunnelStepCount(100, 100), 200);
  // A 30 TB disk in 1 MiB tracks: the products leave 32 bits, the counts do not.
  EXPECT_EQ(SeekStepCount(30'000'000, 100), 30'000'000);
  EXPECT_EQ(FunnelStepCount(12'000'000, 100), 24'000'000);
  // A percent of 0, or a count that rounds to 0 such as 1 × 40 / 100 = 0.4, fails with a subscript
  // error.
  EXPECT_EQ(ErrorOf([] { SeekStepCount(1000, 0); }), hvx::kErrSubscript);
  EXPECT_EQ(ErrorOf([] { SeekStepCount(1, 40); }), hvx::kErrSubscript);
  EXPECT_EQ(ErrorOf([] { FunnelStepCount(100, 0); }), hvx::kErrSubscript);
  // The funnel doubles the count: 2'000'000'000 tracks would need 4'000'000'000 steps, past int32.
  EXPECT_EQ(ErrorOf([] { FunnelStepCount(2'000'000'000, 100); }), hvx::kErrOverflow);
}

TEST(StepProgress, RoundsHalvesToEven) {
  Table percents;
  // StepPercent(k, 8) is k × 100 / 8 rounded half to even: 12.5 → 12, 37.5 → 38, 62.5 → 62, 87.5 →
  // 88.
  for (int32_t k = 0; k <= 8; ++k) percents.push_back(StepPercent(k, 8));
  EXPECT_EQ(percents, (Table{0, 12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST(SizeText, KilobytesMegabytesGigabytes) {
  struct Case {
    int64_t kb;
    const char* text;
  };
  // Below 1024 the size stays in Kb, negatives included. Mb keeps every decimal of the division,
  // as in 1048575 / 1024 = 1023.9990234375. Gb is the largest unit, so 1610612736 KB reads 1536
  // Gb. 33553920 KB, 512 KB short of 32 × 1048576, is expected as 32 Gb.
  for (const Case& c : {Case{64, "64 Kb"}, Case{1023, "1023 Kb"}, Case{-5, "-5 Kb"}, Case{1024, "1 Mb"},
                        Case{1536, "1.5 Mb"}, Case{32768, "32 Mb"}, Case{1048575, "1023.9990234375 Mb"},
                        Case{1048576, "1 Gb"}, Case{1572864, "1.5 Gb"}, Case{33553920, "32 Gb"},
                        Case{1610612736, "1536 Gb"}}) {
    EXPECT_EQ(FormatSizeKB(c.kb), c.text) << c.kb;
  }
}

// DriveLetter(i) is the character with code 'A' + i. So −66 gives code −1, an invalid call, and
// INT32_MAX + 65 passes int32, an overflow.
TEST(DriveLetters, FromTheIndex) {
  EXPECT_EQ(DriveLetter(0), "A");
  EXPECT_EQ(DriveLetter(2), "C");
  EXPECT_EQ(DriveLetter(25), "Z");
  EXPECT_EQ(DriveLetter(200 - 'A'), "\xC3\x88");  // code 200, written in UTF-8
  EXPECT_EQ(ErrorOf([] { DriveLetter(-66); }), hvx::kErrInvalidCall);
  EXPECT_EQ(ErrorOf([] { DriveLetter(INT32_MAX); }), hvx::kErrOverflow);
}

}  // namespace
}  // namespace hvxtest::drive
