// What the memory test may take: MemAvailable, the control group's room, and the reserve.
#include <gtest/gtest.h>

#include "memtest/memory_budget.h"
#include "tests/support/temp_folder.h"

namespace hvx::mem {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Mebibyte, for the expected sizes below.
constexpr uint64_t MiB = 1ull << 20;

// Each expected budget is what is available less the larger of an eighth and 64 MiB, and never
// below zero. For 100 MiB the eighth is 12.5 MiB, so 64 MiB is kept and 36 MiB remain. For 1024
// MiB the eighth is 128 MiB, leaving 896 MiB. At 512 MiB both amounts are 64 MiB, leaving 448 MiB.
TEST(MemoryBudget, KeepsAnEighthAndNeverTheLast64MiB) {
  const std::pair<uint64_t, uint64_t> cases[] = {
      {0, 0}, {64 * MiB, 0}, {100 * MiB, 36 * MiB}, {512 * MiB, 448 * MiB}, {1024 * MiB, 896 * MiB},
      {64 * 1024 * MiB, 56 * 1024 * MiB}};
  for (auto [available, budget] : cases) EXPECT_EQ(blockBudget(available), budget) << available;
}

// A machine with 8 GiB available whose process sits in /app/worker of the given hierarchy.
struct GroupCase {
  const char* what;
  const char* selfCgroup;
  // Paths relative to sys/fs/cgroup in the temporary tree.
  std::vector<std::pair<std::string, std::string>> files;   // below sys/fs/cgroup
  // Expected free room under the limits found; nullopt means no usable limit.
  std::optional<uint64_t> room;
};

class ControlGroups : public ::testing::TestWithParam<GroupCase> {};

// The meminfo written here reports 8388608 kB available, which is 8 GiB, so obtainableMemory must
// be the smaller of the group's room and 8 GiB, or 8 GiB alone when there is no room figure.
TEST_P(ControlGroups, GiveTheSmallestRoomAlongTheHierarchy) {
  const GroupCase& c = GetParam();
  TempFolder root("memtest-cgroup");
  WriteFile(root.path() + "/proc/meminfo", "MemTotal:       16318412 kB\nMemAvailable:    8388608 kB\n");
  WriteFile(root.path() + "/proc/self/cgroup", c.selfCgroup);
  for (const auto& [file, content] : c.files) WriteFile(root.path() + "/sys/fs/cgroup/" + file, content);
  const platform::SysRoot sys(root.path());
  EXPECT_EQ(controlGroupRoom(sys), c.room) << c.what;
  const uint64_t machine = 8ull << 30;
  EXPECT_EQ(obtainableMemory(sys), c.room ? std::min(*c.room, machine) : machine) << c.what;
}

// Expected rooms traced: 512 − 100 = 412 MiB. When the worker has no limit, its parent's 256 − 160
// = 96 MiB is the smallest along the path. Usage over the limit clamps to 0. Version 1 reads
// memory/<path>, giving 300 − 100 = 200 MiB. A huge v1 limit still yields a room, and the 8 GiB
// then decides. The value max or damaged numbers give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlGroups,
    ::testing::Values(
        GroupCase{"v2: 512 MiB limit, 100 MiB used",
                  "0::/app/worker\n",
                  {{"app/worker/memory.max", "536870912\n"}, {"app/worker/memory.current", "104857600\n"}},
                  412 * MiB},
        GroupCase{"v2: no limit on the group, a tighter one on its parent",
                  "0::/app/worker\n",
                  {{"app/worker/memory.max", "max\n"},
                   {"app/worker/memory.current", "104857600\n"},
                   {"app/memory.max", "268435456\n"},
                   {"app/memory.current", "167772160\n"}},
                  96 * MiB},
        GroupCase{"v2: usage over the limit leaves no room", "0::/app/worker\n",
                  {{"app/worker/memory.max", "1048576\n"}, {"app/worker/memory.current", "2097152\n"}}, 0},
        GroupCase{"v2: the namespace root seen as / with its own limit", "0::/\n",
                  {{"memory.max", "1073741824\n"}, {"memory.current", "0\n"}}, 1024 * MiB},
        GroupCase{"v1: the memory controller's limit",
                  "12:pids:/app\n7:cpu,cpuacct:/app\n5:memory:/app/worker\n",
                  {{"memory/app/worker/memory.limit_in_bytes", "314572800\n"},
                   {"memory/app/worker/memory.usage_in_bytes", "104857600\n"}},
                  200 * MiB},
        GroupCase{"v1: unlimited is a huge number, the machine's memory decides",
                  "5:memory:/app\n",
                  {{"memory/app/memory.limit_in_bytes", "9223372036854771712\n"},
                   {"memory/app/memory.usage_in_bytes", "104857600\n"}},
                  9223372036854771712ull - 104857600},
        GroupCase{"no limit anywhere", "0::/app/worker\n",
                  {{"app/worker/memory.max", "max\n"}, {"app/worker/memory.current", "5\n"}}, std::nullopt},
        GroupCase{"damaged files are no limit", "0::/app\n",
                  {{"app/memory.max", "-5\n"}, {"app/memory.current", "12abc\n"}}, std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The MemAvailable value is in kB and multiplied by 1024. A missing key gives nullopt, and so does
// 18446744073709551615 kB, which no 64-bit byte count can hold once multiplied by 1024.
TEST(MemoryBudget, ReadsMemAvailableInBytesAndLeavesOutWhatNoCountCanHold) {
  TempFolder root("memtest-meminfo");
  const platform::SysRoot sys(root.path());
  WriteFile(root.path() + "/proc/meminfo", "MemTotal:       16318412 kB\nMemFree:         1207160 kB\n"
                                           "MemAvailable:    9876543 kB\nBuffers:          123 kB\n");
  EXPECT_EQ(availableMemory(sys), 9876543ull * 1024);
  WriteFile(root.path() + "/proc/meminfo", "MemTotal:       16318412 kB\n");
  EXPECT_EQ(availableMemory(sys), std::nullopt) << "an old kernel without it";
  WriteFile(root.path() + "/proc/meminfo", "MemAvailable:    18446744073709551615 kB\n");
  EXPECT_EQ(availableMemory(sys), std::nullopt);
}

TEST(MemoryBudget, LiveMachineReportsWhatItCanGive) {
  // Root "/" makes the functions read this machine's own /proc and cgroup files.
  const platform::SysRoot live("/");
  const auto available = availableMemory(live);
  ASSERT_TRUE(available.has_value()) << "every kernel since 3.14 reports MemAvailable";
  const auto obtainable = obtainableMemory(live);
  ASSERT_TRUE(obtainable.has_value());
  // Both figures move between two reads while other programs run, so only their sense is
  // compared here; the fixture trees above check the arithmetic.
  EXPECT_GT(*obtainable, 0u);
}

}  // namespace
}  // namespace hvx::mem
