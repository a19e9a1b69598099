// Routines the testers share: random ranges, media playback by alias, copy progress.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/fakes/fake_media_player.h"
#include "platform/fakes/scripted_message_pump.h"
#include "platform/file_copy.h"
#include "runtime/error.h"
#include "runtime/random.h"
#include "testlib/testers/basTests/bas_tests.h"

using namespace hvxtest::basTests;
using hvx::platform::fakes::FakeMediaPlayer;
using hvx::platform::fakes::ScopedMediaPlayer;
using hvx::platform::fakes::ScopedMessagePump;
using hvx::platform::fakes::ScriptedMessagePump;
namespace fs = std::filesystem;

namespace {

// The folder name holds the caller's name and the process id, so tests and concurrent runs do not
// share files; create_directories also accepts a folder that exists.
fs::path scratchFolder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / ("hvx-model-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

// Writes exactly bytes copies of 'x' in binary mode, so the file size on disk equals bytes.
void writeFile(const fs::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, 'x');
}

}  // namespace

TEST(RandomRanges, BoundsAndOverflow) {
  // A fixed seed makes the draws below repeat from run to run.
  hvx::randomize(12345);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RandomInRange(5, 5), 5);
  try {
    // For 0..INT32_MAX, high - low + 1 does not fit in int32, and the call raises RuntimeError
    // number 6.
    RandomInRange(0, INT32_MAX);
    FAIL() << "high - low + 1 overflows";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), 6);
  }
  std::set<int32_t> bytes;
  for (int i = 0; i < 20000; ++i) {
    const int32_t b = RandomSignedByte();
    ASSERT_GE(b, -127);
    ASSERT_LE(b, 127);
    bytes.insert(b);
  }
  // 20000 draws must cover all 255 values from -127 to 127; -128 never appears.
  EXPECT_EQ(bytes.size(), 255u);  // every value of -127..127 comes out
  for (int i = 0; i < 20000; ++i) {
    const int32_t w = RandomSignedWord();
    ASSERT_GE(w, -32767);
    ASSERT_LE(w, 32767);
  }
}

TEST(MediaPlayback, PlaysAnExistingFileUnderItsAliasWithoutPlacingAWindow) {
  const fs::path folder = scratchFolder("media");
  const fs::path file = folder / "left.mid";
  writeFile(file, 16);
  FakeMediaPlayer player;
  // The medium has length 1000 and the single position 500, so progress reads 500 / 1000 = 50
  // percent.
  player.addMedium(file.string(), {1000, {500}, 0});
  ScopedMediaPlayer scope(player);

  // All four coordinates are zero, so the command list holds no window placement.
  EXPECT_EQ(PlayMediaFile(file.string(), "midi", 0, 0, 0, 0), 0);
  EXPECT_EQ(player.commands(),
            (std::vector<std::string>{"stop all", "close all", "open " + file.string() + " alias midi", "play midi"}));
  EXPECT_EQ(GetMediaProgressPercent("midi"), 50);
  fs::remove_all(folder);
}

TEST(MediaPlayback, PlacesTheWindowWhenAnyCoordinateIsSet) {
  const fs::path folder = scratchFolder("video");
  const fs::path file = folder / "clip.avi";
  writeFile(file, 16);
  FakeMediaPlayer player;
  player.addMedium(file.string(), {2000, {0}, 0});
  ScopedMediaPlayer scope(player);

  // A width of 320 alone is enough to send "put video window" before play, at index 3.
  EXPECT_EQ(PlayMediaFile(file.string(), "video", 0, 0, 320, 0), 0);
  EXPECT_EQ(player.commands().at(3), "put video window at 0 0 320 0");
  EXPECT_EQ(player.commands().at(4), "play video");
  fs::remove_all(folder);
}

TEST(MediaPlayback, AMissingFileOpensNothingAndPlayFails) {
  FakeMediaPlayer player;
  ScopedMediaPlayer scope(player);
  // A missing file gives an empty short name, so the open command carries an empty path ("open
  // alias wave"), opens nothing, and play reports an error.
  EXPECT_EQ(GetShortFileName("/no/such/file.wav"), "");
  EXPECT_NE(PlayMediaFile("/no/such/file.wav", "wave", 0, 0, 0, 0), 0);
  EXPECT_EQ(player.commands().at(2), "open  alias wave");
  EXPECT_FALSE(player.isOpen("wave"));
}

TEST(MediaPlayback, ProgressPercentTable) {
  struct Case {
    double length;
    double position;
    int16_t percent;
  };
  // Percent is position over length rounded half to even, except that the last position reads 100
  // and an unknown length (0) also reads 100.
  const std::vector<Case> table = {
      {1000, 125, 12},     // 12.5 rounds half to even
      {1000, 375, 38},     // 37.5 rounds half to even
      {1000, 0, 0},
      {1000.4, 999.6, 100},  // the last position is 100 even though the division gives 99.92
      {0, 0, 100},           // no length known
  };
  for (const auto& c : table) {
    FakeMediaPlayer player;
    player.addMedium("/m", {c.length, {c.position}, 0});
    ScopedMediaPlayer scope(player);
    player.open("/m", "a");
    EXPECT_EQ(GetMediaProgressPercent("a"), c.percent) << c.length << " " << c.position;
  }
  FakeMediaPlayer player;
  ScopedMediaPlayer scope(player);
  // An alias that is not open reads 100, and CloseAllMedia returns 0.
  EXPECT_EQ(GetMediaProgressPercent("not-open"), 100);
  EXPECT_EQ(CloseAllMedia(), 0);
}

namespace {

// The fake adapter records each status's Parameters and Percent, and requires Name and Log to be
// empty. With abortAtCall 0, short-circuit evaluation leaves calls untouched and CheckPauseAbort
// is always false.
class FakeAdapter : public INetAdapterCopyTarget {
 public:
  bool abortAfter = false;
  int abortAtCall = 0;
  int calls = 0;
  bool cancel = false;
  std::vector<std::pair<std::string, int32_t>> statuses;

  bool CheckPauseAbort() override { return abortAtCall != 0 && ++calls >= abortAtCall; }
  void mvarblnCancel(bool value) override { cancel = value; }
  void RaiseTestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                  int32_t Percent) override {
    EXPECT_EQ(Name, "");
    EXPECT_EQ(Log, "");
    statuses.emplace_back(Parameters, Percent);
  }
};

// Sets the current adapter for one scope and clears it on exit, so later tests start with nullptr,
// as NoCurrentAdapterOnlyPumps checks.
struct CurrentAdapter {
  explicit CurrentAdapter(INetAdapterCopyTarget* adapter) { setCurrentNetAdapter(adapter); }
  ~CurrentAdapter() { setCurrentNetAdapter(nullptr); }
};

}  // namespace

TEST(CopyProgressRoutine, ReportsBytesAndPercentWith64BitCounts) {
  ScriptedMessagePump pump;
  ScopedMessagePump pumpScope(pump);
  FakeAdapter adapter;
  CurrentAdapter current(&adapter);
  // 5 GiB does not fit in 32 bits; the half, 2684354560 bytes, must come out whole with 50
  // percent.
  const uint64_t fiveGiB = 5ull << 30;
  EXPECT_EQ(CopyProgress(fiveGiB, fiveGiB / 2), hvx::platform::CopyDecision::kContinue);
  EXPECT_EQ(CopyProgress(8, 1), hvx::platform::CopyDecision::kContinue);  // 12.5 -> 12
  EXPECT_EQ(CopyProgress(8, 3), hvx::platform::CopyDecision::kContinue);  // 37.5 -> 38
  EXPECT_EQ(adapter.statuses, (std::vector<std::pair<std::string, int32_t>>{
                                  {"Total bytes transferred : 2684354560", 50},
                                  {"Total bytes transferred : 1", 12},
                                  {"Total bytes transferred : 3", 38},
                              }));
  // Each progress call pumps the message loop once.
  EXPECT_EQ(pump.processCount(), 3);
  EXPECT_FALSE(adapter.cancel);
}

// 100 is kept for the complete copy: the engine passes on one 100 only, so the last figure the
// user sees is the whole count, never the piece before it (20,000,000 bytes in 64 KiB pieces:
// 19,922,944 rounds to 100).
TEST(CopyProgressRoutine, OnlyTheCompleteCopySaysHundred) {
  ScriptedMessagePump pump;
  ScopedMessagePump pumpScope(pump);
  FakeAdapter adapter;
  CurrentAdapter current(&adapter);
  const struct {
    uint64_t total;
    uint64_t done;
    int32_t percent;
  } cases[] = {
      {20000000, 19922944, 99}, {20000000, 19988480, 99}, {20000000, 20000000, 100},
      {3221225472, 3205169152, 99}, {1000, 994, 99}, {1000, 995, 99}, {1000, 985, 98}, {1000, 1000, 100},
  };
  for (const auto& c : cases) {
    adapter.statuses.clear();
    CopyProgress(c.total, c.done);
    ASSERT_EQ(adapter.statuses.size(), 1u);
    EXPECT_EQ(adapter.statuses[0].first, "Total bytes transferred : " + std::to_string(c.done));
    EXPECT_EQ(adapter.statuses[0].second, c.percent) << c.done << " of " << c.total;
  }
}

TEST(CopyProgressRoutine, EmptyFileRaisesNothing) {
  ScriptedMessagePump pump;
  ScopedMessagePump pumpScope(pump);
  FakeAdapter adapter;
  CurrentAdapter current(&adapter);
  // A total of 0 returns kContinue without raising a status or pumping.
  EXPECT_EQ(CopyProgress(0, 0), hvx::platform::CopyDecision::kContinue);
  EXPECT_TRUE(adapter.statuses.empty());
  EXPECT_EQ(pump.processCount(), 0);
}

TEST(CopyProgressRoutine, NoCurrentAdapterOnlyPumps) {
  ScriptedMessagePump pump;
  ScopedMessagePump pumpScope(pump);
  EXPECT_EQ(objCurrentNetAdapter(), nullptr);
  // With no current adapter, the call still returns kContinue and pumps once.
  EXPECT_EQ(CopyProgress(10, 5), hvx::platform::CopyDecision::kContinue);
  EXPECT_EQ(pump.processCount(), 1);
}

TEST(CopyProgressRoutine, AnAbortSetsTheCancelFlagAndTheCopyStops) {
  ScriptedMessagePump pump;
  ScopedMessagePump pumpScope(pump);
  const fs::path folder = scratchFolder("copy");
  writeFile(folder / "in.bin", 256 * 1024);
  FakeAdapter adapter;
  // The second CheckPauseAbort call reports an abort, so of the four 64 KiB pieces only two
  // statuses are raised.
  adapter.abortAtCall = 2;
  CurrentAdapter current(&adapter);

  // The adapter's cancel field is the copy's cancel flag; CopyProgress sets it through
  // mvarblnCancel, and the copy then stops without leaving out.bin.
  const auto outcome = hvx::platform::testFileCopy((folder / "in.bin").string(), (folder / "out.bin").string(),
                                                   CopyProgress, &adapter.cancel, 64 * 1024);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(adapter.cancel);
  EXPECT_FALSE(fs::exists(folder / "out.bin"));
  EXPECT_EQ(adapter.statuses.size(), 2u);
  fs::remove_all(folder);
}
