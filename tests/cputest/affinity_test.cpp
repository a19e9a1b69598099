/*
 * Checks the CPU-affinity code at three levels: parsing of CPU list strings, picking one CPU per
 * core from sysfs-style fixture trees, and AffinityKeeper's save, pin and restore steps against
 * FakeAffinity. It then drives the exported HVX_CPUGetCurrentState, HVX_CPUSetCore and
 * HVX_CPURestoreSystemAffinity against the test thread's real mask. The exported functions are
 * compared with what sched_getaffinity reports.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cputest/affinity.h"
#include "cputest/halvex_cpu.h"

namespace hvx::cpu {
namespace {

// Fixture trees come from HVX_TEST_FIXTURES when it is set, else from the relative
// "tests/fixtures". For example, fixture("adjacent") gives "tests/fixtures/cputest/adjacent".
std::string fixture(const std::string& name) {
  const char* root = std::getenv("HVX_TEST_FIXTURES");
  return std::string(root ? root : "tests/fixtures") + "/cputest/" + name;
}

// Stands in for a thread's affinity: current() always reports `set`, and apply() records the new
// set unless `refuse` is true. This lets a test make every later apply fail.
class FakeAffinity : public AffinitySource {
 public:
  explicit FakeAffinity(CpuList initial) : set(std::move(initial)) {}
  std::optional<CpuList> current() override { return set; }
  bool apply(const CpuList& cpus) override {
    if (refuse) return false;
    set = cpus;
    return true;
  }
  CpuList set;
  bool refuse = false;
};

// Ranges expand inclusively and a trailing newline is ignored. A non-numeric item like "x" and a
// reversed range like "3-1" add nothing, so "x,2,3-1" gives only {2}.
TEST(CpuLists, ParseRangesAndSingles) {
  EXPECT_EQ(parseCpuList("0-3,8,10-11\n"), (CpuList{0, 1, 2, 3, 8, 10, 11}));
  EXPECT_EQ(parseCpuList("5"), (CpuList{5}));
  EXPECT_EQ(parseCpuList("x,2,3-1"), (CpuList{2}));
  EXPECT_EQ(parseCpuList(""), CpuList{});
}

// For each core, the first allowed CPU stands for it. With siblings n and n + 4, {4, 7} gives {4,
// 7} because 0 and 3 are not allowed. A missing tree makes every CPU its own core.
TEST(CpuCoreTopology, OneCpuPerCoreAmongTheAllowedOnes) {
  const platform::SysRoot hyperthreaded(fixture("hyperthreaded"));  // siblings n and n + 4
  EXPECT_EQ(coreRepresentatives(hyperthreaded, {0, 1, 2, 3, 4, 5, 6, 7}), (CpuList{0, 1, 2, 3}));
  EXPECT_EQ(coreRepresentatives(hyperthreaded, {1, 2, 5, 6}), (CpuList{1, 2}));
  EXPECT_EQ(coreRepresentatives(hyperthreaded, {4, 7}), (CpuList{4, 7}));
  const platform::SysRoot adjacent(fixture("adjacent"));  // siblings 2k and 2k + 1
  EXPECT_EQ(coreRepresentatives(adjacent, {0, 1, 2, 3, 4, 5, 6, 7}), (CpuList{0, 2, 4, 6}));
  EXPECT_EQ(coreRepresentatives(adjacent, {3, 5}), (CpuList{3, 5}));
  const platform::SysRoot unknown(fixture("no-such-tree"));  // no topology: every CPU a core
  EXPECT_EQ(coreRepresentatives(unknown, {2, 9}), (CpuList{2, 9}));
}

// Core numbers are 1-based over the representatives of the saved set, here {0, 1, 2, 3}, so
// pinToCore(3) sets {2}. Numbers outside 1..4 are refused.
TEST(CpuAffinityKeeper, ReachesEachCoreInTurnAndRestoresTheSavedSet) {
  const platform::SysRoot sys(fixture("hyperthreaded"));
  FakeAffinity thread({0, 1, 2, 3, 4, 5, 6, 7});
  AffinityKeeper keeper(thread, sys);
  const int32_t saved = keeper.saveCurrent();
  ASSERT_NE(saved, 0);
  for (int core = 1; core <= 4; ++core) {
    ASSERT_TRUE(keeper.pinToCore(core));
    EXPECT_EQ(thread.set, (CpuList{core - 1})) << core;  // counted over the set before the first pin
  }
  // While pinned, saving gives the set from before the pin, under the same handle.
  EXPECT_EQ(keeper.saveCurrent(), saved);
  EXPECT_FALSE(keeper.pinToCore(5));
  EXPECT_FALSE(keeper.pinToCore(0));
  EXPECT_FALSE(keeper.pinToCore(-1));
  EXPECT_EQ(thread.set, (CpuList{3}));  // refusals change nothing
  ASSERT_TRUE(keeper.restore(saved));
  EXPECT_EQ(thread.set, (CpuList{0, 1, 2, 3, 4, 5, 6, 7}));
}

// With siblings 2k and 2k + 1, the set {2, 3, 6} has representatives {2, 6}, so core 2 is CPU 6.
// Restore gives back {2, 3, 6}, not all eight CPUs.
TEST(CpuAffinityKeeper, RestoresExactlyANarrowerSetNeverAWiderOne) {
  const platform::SysRoot sys(fixture("adjacent"));
  FakeAffinity thread({2, 3, 6});
  AffinityKeeper keeper(thread, sys);
  const int32_t saved = keeper.saveCurrent();
  EXPECT_EQ(keeper.cores(), (CpuList{2, 6}));
  ASSERT_TRUE(keeper.pinToCore(2));
  EXPECT_EQ(thread.set, (CpuList{6}));
  ASSERT_TRUE(keeper.restore(saved));
  EXPECT_EQ(thread.set, (CpuList{2, 3, 6}));
}

// Handle 0 and any handle other than the saved one are unknown. While apply is refused, both pin
// and restore return false and the thread keeps {2}. After the restore, {2, 3} has the single
// representative 2.
TEST(CpuAffinityKeeper, ReportsRefusalsAndUnknownHandles) {
  const platform::SysRoot sys(fixture("adjacent"));
  FakeAffinity thread({0, 1, 2, 3});
  AffinityKeeper keeper(thread, sys);
  const int32_t saved = keeper.saveCurrent();
  EXPECT_FALSE(keeper.restore(0));
  EXPECT_FALSE(keeper.restore(saved + 1));
  ASSERT_TRUE(keeper.pinToCore(2));
  thread.refuse = true;
  EXPECT_FALSE(keeper.pinToCore(1));
  EXPECT_FALSE(keeper.restore(saved));
  EXPECT_EQ(thread.set, (CpuList{2}));
  // Still pinned: cores are still counted over the original set.
  thread.refuse = false;
  ASSERT_TRUE(keeper.pinToCore(1));
  EXPECT_EQ(thread.set, (CpuList{0}));
  ASSERT_TRUE(keeper.restore(saved));
  // After a restore the next run starts from whatever the thread then has.
  thread.set = {2, 3};
  ASSERT_TRUE(keeper.pinToCore(1));
  EXPECT_EQ(thread.set, (CpuList{2}));
}

// pid 0 means the calling thread, whose mask is turned into an ascending list of CPU numbers below
// CPU_SETSIZE.
CpuList liveAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  CpuList cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// On the live machine: only this test process's own thread is pinned, and put back.
TEST(CpuLiveAffinity, SetCorePinsEachCoreAndRestoreGivesBackTheOriginalSet) {
  const CpuList original = liveAffinity();
  const int32_t handle = HVX_CPUGetCurrentState();
  ASSERT_NE(handle, 0);
  // Cores are counted over the live keeper's saved set. Each HVX_CPUSetCore(k) must leave exactly
  // cores[k − 1], a CPU from the original mask.
  const CpuList cores = liveAffinityKeeper().cores();
  ASSERT_FALSE(cores.empty());
  for (size_t k = 1; k <= cores.size(); ++k) {
    ASSERT_EQ(HVX_CPUSetCore(static_cast<int32_t>(k)), 1) << k;
    const CpuList now = liveAffinity();
    ASSERT_EQ(now, (CpuList{cores[k - 1]})) << k;
    EXPECT_TRUE(std::find(original.begin(), original.end(), now.front()) != original.end());
  }
  EXPECT_EQ(HVX_CPUGetCurrentState(), handle);
  // Out-of-range cores return 0 and leave the last pin in place. Only the saved handle restores
  // the mask; 0x7FFFFFFF returns 0 and changes nothing.
  EXPECT_EQ(HVX_CPUSetCore(static_cast<int32_t>(cores.size()) + 1), 0);
  EXPECT_EQ(HVX_CPUSetCore(0), 0);
  EXPECT_EQ(liveAffinity(), (CpuList{cores.back()}));
  EXPECT_EQ(HVX_CPURestoreSystemAffinity(handle), 1);
  EXPECT_EQ(liveAffinity(), original);
  EXPECT_EQ(HVX_CPURestoreSystemAffinity(0x7FFFFFFF), 0);
  EXPECT_EQ(liveAffinity(), original);
}

void setLiveAffinity(const CpuList& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
}

// A thread already restricted to part of the machine gets exactly that part back, and its
// cores are counted within it.
TEST(CpuLiveAffinity, RestoresANarrowedSetNotTheWholeMachine) {
  // The last two usable CPUs form the narrowed set. Core 1 must land on one of them whether or not
  // they are siblings.
  const CpuList original = liveAffinity();
  if (original.size() < 2) GTEST_SKIP() << "needs two usable CPUs";
  const CpuList narrowed(original.end() - 2, original.end());
  setLiveAffinity(narrowed);
  const int32_t handle = HVX_CPUGetCurrentState();
  ASSERT_NE(handle, 0);
  ASSERT_EQ(HVX_CPUSetCore(1), 1);
  const CpuList pinned = liveAffinity();
  ASSERT_EQ(pinned.size(), 1u);
  EXPECT_TRUE(pinned.front() == narrowed[0] || pinned.front() == narrowed[1]);
  EXPECT_EQ(HVX_CPURestoreSystemAffinity(handle), 1);
  EXPECT_EQ(liveAffinity(), narrowed);
  // Puts the test thread back on its original mask so later tests start from it.
  setLiveAffinity(original);
}

}  // namespace
}  // namespace hvx::cpu
