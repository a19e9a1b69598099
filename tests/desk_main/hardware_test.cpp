// The hardware-query facade: the computer name, and where each query goes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desk/main/hardware_configuration.h"
#include "platform/fakes/fake_media_player.h"
#include "testlib/testers/sound/csound_card.h"
#include "platform/sysroot.h"
#include "runtime/error.h"
#include "runtime/native_binding.h"

namespace hvx::desk {
namespace {

// Joins the folder named by HVX_TEST_FIXTURES with a relative name, so "desk_main/named" becomes
// "<folder>/desk_main/named"; the variable has to be set whenever a test calls this.
std::string fixture(const std::string& name) { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/" + name; }

// Answers from fixed values and counts the calls.
class FakeLocal : public IHardwareConfig {
 public:
  // Counts every query across all four methods, so a test can tell how many answers came from this
  // side.
  int calls = 0;
  void GetDrives(int32_t lType, int32_t& lResult) override {
    ++calls;
    // Type 5 answers 16 and any other type answers 4; both differ from the remote's 8, so the mask
    // alone shows which side answered.
    lResult = lType == 5 ? 16 : 4;
  }
  bool GetNetCardsCount(int32_t& lCount) override {
    ++calls;
    lCount = 2;
    return true;
  }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    ++calls;
    names = {"eth0", "lo"};
    types = {1, 2};
  }
  void GetCoresCount(int32_t& lCount) override {
    ++calls;
    lCount = 4;
  }
};

// Answers with values that differ from FakeLocal's (8 drives, 1 adapter, "Remote LAN", 16 cores)
// and reports whatever connection status a test sets.
class FakeRemote : public IRemoteHardware {
 public:
  // Returned by ConnectionStatus; in these tests 3 is the connected value, while 0, 1 and 2 leave
  // every query on the local side.
  int32_t status = 0;
  // ConnectionStatus does not add to this, so it counts only the queries the facade forwarded
  // here.
  int calls = 0;
  int32_t ConnectionStatus() override { return status; }
  void GetDrives(int32_t, int32_t& lResult) override {
    ++calls;
    lResult = 8;
  }
  void GetNetCardsCount(int32_t& lCount) override {
    ++calls;
    lCount = 1;
  }
  void GetNetCards(std::vector<std::string>& names, std::vector<int32_t>& types) override {
    ++calls;
    names = {"Remote LAN"};
    types = {1};
  }
  void GetCoreCount(int32_t& lCount) override {
    ++calls;
    lCount = 16;
  }
  void GetSoundCardsCount(int32_t& lCount) override {
    ++calls;
    lCount = soundCards;
  }
  // The count GetSoundCardsCount reports; the sound tests set it per case to stand for the tested
  // computer's cards.
  int32_t soundCards = 0;
};

// Each of the statuses 0, 1 and 2 sends all three queries to the local side, giving 3 × 3 = 9
// local calls and none remote; at status 3 the drive and core queries go remote, so the local
// count stays 9.
TEST(HardwareFacade, QueriesGoRemoteOnlyWhileConnected) {
  auto local = std::make_unique<FakeLocal>();
  FakeLocal* localRaw = local.get();
  FakeRemote remote;
  CHardwareConfiguration facade(std::move(local), &remote, [] { return std::optional<std::string>("pc"); });
  for (int32_t status : {0, 1, 2}) {
    remote.status = status;
    int32_t drives = 0, count = 0, cores = 0;
    facade.GetDrives(5, drives);
    facade.GetNetCardsCount(count);
    facade.GetCoresCount(cores);
    EXPECT_EQ(drives, 16) << status;
    EXPECT_EQ(count, 2) << status;
    EXPECT_EQ(cores, 4) << status;
  }
  // None of the nine queries asked while not connected reached the remote side.
  EXPECT_EQ(remote.calls, 0);
  remote.status = 3;
  int32_t drives = 0, cores = 0;
  facade.GetDrives(5, drives);
  facade.GetCoresCount(cores);
  EXPECT_EQ(drives, 8);
  EXPECT_EQ(cores, 16);
  // The two queries at status 3 added nothing to the local count.
  EXPECT_EQ(localRaw->calls, 9);
}

// The link status is checked on each query, not once per count: the count taken while disconnected
// is the local 2, but the list asked after the link came up is the remote one with a single name,
// so count and list can disagree.
TEST(HardwareFacade, LinkThatComesUpBetweenCountAndListAnswersTheListRemotely) {
  FakeRemote remote;
  CHardwareConfiguration facade(std::make_unique<FakeLocal>(), &remote);
  int32_t count = 0;
  facade.GetNetCardsCount(count);
  EXPECT_EQ(count, 2);
  remote.status = 3;
  std::vector<std::string> names;
  std::vector<int32_t> types;
  facade.GetNetCards(names, types);
  EXPECT_EQ(names, (std::vector<std::string>{"Remote LAN"}));
}

// The name is empty until ReadConfiguration runs. A reader that returns nullopt empties a name set
// before, and a reader that throws RuntimeError makes ReadConfiguration return false without
// writing the error string.
TEST(HardwareFacade, ComputerNameReadOrEmptyNeverNulCharacters) {
  CHardwareConfiguration named(std::make_unique<FakeLocal>(), nullptr,
                               [] { return std::optional<std::string>("bench-pc-07"); });
  std::string error = "untouched";
  EXPECT_EQ(named.ComputerName(), "") << "empty before it was read";
  EXPECT_TRUE(named.ReadConfiguration(error));
  EXPECT_EQ(named.ComputerName(), "bench-pc-07");
  EXPECT_EQ(error, "untouched");

  CHardwareConfiguration unnamed(std::make_unique<FakeLocal>(), nullptr, [] { return std::optional<std::string>(); });
  // A name set beforehand shows that an absent name replaces it rather than leaving it in place.
  unnamed.ComputerName("stale");
  EXPECT_TRUE(unnamed.ReadConfiguration(error));
  EXPECT_EQ(unnamed.ComputerName(), "");
  // The empty name holds no NUL character, not even one left behind by the earlier "stale".
  EXPECT_EQ(unnamed.ComputerName().find('\0'), std::string::npos);

  CHardwareConfiguration failing(std::make_unique<FakeLocal>(), nullptr,
                                 []() -> std::optional<std::string> { throw RuntimeError(7); });
  EXPECT_FALSE(failing.ReadConfiguration(error));
  EXPECT_EQ(error, "untouched");
}

// systemComputerName reads through whichever SysRoot is installed as the system: the "named" tree
// gives "bench-pc-07" and the "unnamed" tree gives nullopt.
TEST(HardwareFacade, SystemComputerNameComesFromTheHostnameFile) {
  const platform::SysRoot named(fixture("desk_main/named"));
  platform::SysRoot::setSystem(&named);
  EXPECT_EQ(systemComputerName(), std::optional<std::string>("bench-pc-07"));
  const platform::SysRoot unnamed(fixture("desk_main/unnamed"));
  platform::SysRoot::setSystem(&unnamed);
  EXPECT_EQ(systemComputerName(), std::nullopt);
  // Removing the installed root keeps it from reaching later tests.
  platform::SysRoot::setSystem(nullptr);
}

TEST(LocalHardware, DriveMasksFromTheDriveMap) {
  const platform::SysRoot vm(fixture("platform/vm"));
  platform::SysRoot::setSystem(&vm);
  LocalHardwareConfig local;
  // Starting at -1 means a query that never wrote the mask fails every check below.
  int32_t mask = -1;
  local.GetDrives(5, mask);
  EXPECT_EQ(mask, 16) << "one CD drive on E:";
  local.GetDrives(3, mask);
  EXPECT_EQ(mask, 0b1100);
  local.GetDrives(2, mask);
  EXPECT_EQ(mask, 0);
  platform::SysRoot::setSystem(nullptr);
}

// The program finds its libraries beside itself; the tests live elsewhere and point to them.
class BuiltLibraries : public ::testing::Test {
 protected:
  // Points both library names at the build folder given by HVX_BIN_DIR, and TearDown drops the
  // overrides so later tests load libraries normally.
  void SetUp() override {
    const std::string bin = std::getenv("HVX_BIN_DIR");
    NativeLibrary::overridePath("HalvexNICTest", bin + "/libHalvexNICTest.so");
    NativeLibrary::overridePath("HalvexDisc", bin + "/libHalvexDisc.so");
  }
  void TearDown() override { NativeLibrary::clearOverrides(); }
};

TEST_F(BuiltLibraries, AdaptersAndCoresOfThisMachine) {
  LocalHardwareConfig local;
  int32_t count = -1;
  ASSERT_TRUE(local.GetNetCardsCount(count));
  ASSERT_GE(count, 1) << "every Linux machine has its loopback interface";
  std::vector<std::string> names;
  std::vector<int32_t> types;
  local.GetNetCards(names, types);
  // The count and both lists agree in length, one type for each name.
  ASSERT_EQ(names.size(), static_cast<size_t>(count));
  ASSERT_EQ(types.size(), static_cast<size_t>(count));
  bool loopback = false;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_FALSE(names[i].empty());
    EXPECT_EQ(names[i].find('\0'), std::string::npos) << "a name ends at its NUL";
    // Only an entry named "lo" sets the flag, and only when its type is 2.
    if (names[i] == "lo") loopback = types[i] == 2;
  }
  EXPECT_TRUE(loopback);
  int32_t cores = 0;
  local.GetCoresCount(cores);
  EXPECT_GE(cores, 1);
}

// Building LocalHardwareConfig does not raise even with both libraries missing; the first query
// raises RuntimeError number 53. The page facade built over the same object reports 0 counts and
// empty lists instead of raising.
TEST(LocalHardware, MissingLibraryRaisesAtTheQueryAndPagesSeeNone) {
  NativeLibrary::overridePath("HalvexNICTest", "/nonexistent/libHalvexNICTest.so");
  NativeLibrary::overridePath("HalvexDisc", "/nonexistent/libHalvexDisc.so");
  {
    auto local = std::make_unique<LocalHardwareConfig>();   // creation does not raise
    int32_t count = 0;
    try {
      local->GetNetCardsCount(count);
      ADD_FAILURE() << "the missing library must raise";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), 53);
    }
    CHardwareConfiguration facade(std::move(local), nullptr);
    PagesHardwareFacade pages(facade);
    EXPECT_EQ(pages.GetNetCardsCount(), 0);
    EXPECT_EQ(pages.GetCoresCount(), 0);
    // Each list holds one entry beforehand, so an empty result shows the page cleared it.
    std::vector<std::string> names{"x"};
    std::vector<int32_t> types{1};
    pages.GetNetCards(names, types);
    EXPECT_TRUE(names.empty());
  }
  // The overrides are dropped only after the block, once facade and pages are destroyed.
  NativeLibrary::clearOverrides();
}

// The sound page and the sound tester give one answer to "is there a sound device": the
// audio outputs, whatever /proc/asound/cards lists (a card without an output plays nothing).
TEST(SoundCards, ThePageAndTheTesterAgreeOnTheAudioOutputs) {
  // Over the same "cards" tree, the answer follows only the player's output count: 0 gives false,
  // 1 or 2 give true.
  const platform::SysRoot cards(fixture("desk_main/cards"));
  platform::SysRoot::setSystem(&cards);
  for (int32_t outputs : {0, 1, 2}) {
    platform::fakes::FakeMediaPlayer player;
    // Installs the fake player for this iteration only; each iteration builds its own.
    platform::fakes::ScopedMediaPlayer scope(player);
    player.setAudioOutputs(outputs);
    CHardwareConfiguration facade(std::make_unique<FakeLocal>(), nullptr);
    PagesHardwareFacade pages(facade);
    hvxtest::CSoundCard tester("/nonexistent");
    EXPECT_EQ(pages.IsSoundCardPresent(), outputs > 0) << outputs << " outputs";
    EXPECT_EQ(tester.IsSoundCardPresent(), outputs > 0) << outputs << " outputs";
  }
  platform::SysRoot::setSystem(nullptr);
}

// While the link is up the tested computer's sound cards decide which sound tests may run,
// whatever this computer's own outputs; otherwise this computer's outputs do.
TEST(SoundCards, WhileConnectedTheTestedComputerDecides) {
  // Each case gives the link status, the outputs on this computer, the cards reported by the
  // remote side, and the expected answer.
  const struct {
    int32_t status;
    int32_t outputsHere;
    int32_t cardsThere;
    bool present;
  } cases[] = {
      {3, 0, 2, true},    // a controller without audio, a tested computer with sound
      {3, 1, 0, false},   // a controller with audio, a tested computer without
      {3, 1, 1, true},
      {2, 0, 2, false},   // not yet connected: this computer answers
      {0, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status) + ", outputs here " + std::to_string(c.outputsHere) +
                 ", cards there " + std::to_string(c.cardsThere));
    platform::fakes::FakeMediaPlayer player;
    platform::fakes::ScopedMediaPlayer scope(player);
    player.setAudioOutputs(c.outputsHere);
    FakeRemote remote;
    remote.status = c.status;
    remote.soundCards = c.cardsThere;
    CHardwareConfiguration facade(std::make_unique<FakeLocal>(), &remote);
    PagesHardwareFacade pages(facade);
    EXPECT_EQ(pages.IsSoundCardPresent(), c.present);
    // With status 3 the remote side is asked exactly once; with any other status it is never
    // asked.
    EXPECT_EQ(remote.calls, c.status == 3 ? 1 : 0) << "the tested computer is asked only while connected";
  }
}

}  // namespace
}  // namespace hvx::desk
