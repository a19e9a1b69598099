// libHalvexMem.so while a system tree is described (HVX_SYSROOT): the memory is taken from the
// machine the library runs on, so its budget is that machine's (its own /proc/meminfo and
// control groups), whatever the tree claims. Each case runs in a child process of its own,
// since the library reads HVX_SYSROOT once, at its first call.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "memtest/halvex_mem.h"
#include "tests/support/temp_folder.h"

namespace {

using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;

// What `calls` gives in a child process whose library describes the tree at `root`; nullopt
// when the child did not end normally (the kernel killed it, say).
template <typename Result>
std::optional<Result> inChildOnTree(const std::string& root, const std::function<Result()>& calls) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::setenv("HVX_SYSROOT", root.c_str(), 1);
    const Result result = calls();
    const bool sent = ::write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  Result result{};
  const ssize_t got = child > 0 ? ::read(channel[0], &result, sizeof result) : -1;
  ::close(channel[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

// A field of this machine's /proc/meminfo, in bytes.
std::optional<uint64_t> liveMeminfo(const std::string& key) {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream words(line);
    std::string name;
    uint64_t kilobytes = 0;
    if (words >> name >> kilobytes && name == key + ":") return kilobytes * 1024;
  }
  return std::nullopt;
}

// A tree whose meminfo claims a petabyte available: were it believed, the library would take
// far more than the machine has and the kernel would end the process.
TEST(HalvexMemOnADescribedTree, ATreeClaimingMoreMemoryNeverRaisesTheBudget) {
  TempFolder root("memtest-tree-petabyte");
  WriteFile(root.path() + "/proc/meminfo", "MemTotal:  1099511627776 kB\nMemAvailable:  1099511627776 kB\n");
  WriteFile(root.path() + "/proc/self/cgroup", "0::/\n");
  const auto machine = liveMeminfo("MemTotal");
  ASSERT_TRUE(machine);
  constexpr int32_t kGiB = 1 << 30;
  const auto blocks = inChildOnTree<int32_t>(root.path(), [] { return HVX_MEMBlocksToTake(1000000, kGiB); });
  ASSERT_TRUE(blocks);
  EXPECT_LE(static_cast<uint64_t>(*blocks) * kGiB, *machine) << "blocks of 1 GiB the library would take";
}

// A tree whose control group has no room left: this machine's memory is still there to test.
TEST(HalvexMemOnADescribedTree, ATreeWithoutRoomNeverLowersTheBudget) {
  const auto available = liveMeminfo("MemAvailable");
  ASSERT_TRUE(available);
  if (*available < (256u << 20)) GTEST_SKIP() << "this machine has less than 256 MiB available";
  TempFolder root("memtest-tree-full-group");
  WriteFile(root.path() + "/proc/meminfo", "MemTotal:  67108864 kB\nMemAvailable:  67108864 kB\n");
  WriteFile(root.path() + "/proc/self/cgroup", "0::/app\n");
  WriteFile(root.path() + "/sys/fs/cgroup/app/memory.max", "536870912\n");
  WriteFile(root.path() + "/sys/fs/cgroup/app/memory.current", "536870912\n");
  struct Outcome {
    int32_t toTake;
    int16_t status;
    int32_t allocated;
  };
  const auto outcome = inChildOnTree<Outcome>(root.path(), [] {
    Outcome o{HVX_MEMBlocksToTake(4, 64000), 0, -1};
    o.status = HVX_MEMAlloc(4, 64000, &o.allocated);
    HVX_MEMFree(4);
    return o;
  });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->toTake, 4);
  EXPECT_EQ(outcome->status, 1);
  EXPECT_EQ(outcome->allocated, 4);
}

}  // namespace
