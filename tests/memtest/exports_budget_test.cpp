// libHalvexMem.so inside a control group with a 512 MiB limit (a fixture tree named by
// HVX_SYSROOT before the library's first call): a table the group cannot hold is refused with
// the last error, never allocated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "memtest/halvex_mem.h"
#include "runtime/last_error.h"
#include "tests/support/temp_folder.h"

namespace {

std::string take(char* text) {
  std::string copy = text != nullptr ? text : "";
  std::free(text);
  return copy;
}

TEST(HalvexMemInAControlGroup, AnEntryTableTheGroupCannotHoldIsRefusedWithTheLastError) {
  hvx::testsupport::TempFolder root("memtest-cgroup-512");
  // The machine has 64 GiB available; the group has 512 MiB left.
  hvx::testsupport::WriteFile(root.path() + "/proc/meminfo", "MemTotal:       67108864 kB\nMemAvailable:   67108864 kB\n");
  hvx::testsupport::WriteFile(root.path() + "/proc/self/cgroup", "0::/app\n");
  hvx::testsupport::WriteFile(root.path() + "/sys/fs/cgroup/app/memory.max", "536870912\n");
  hvx::testsupport::WriteFile(root.path() + "/sys/fs/cgroup/app/memory.current", "0\n");
  ASSERT_EQ(::setenv("HVX_SYSROOT", root.path().c_str(), 1), 0);

  int32_t allocated = -1;
  // 100,000,000 entries of 8 bytes: 800 MB of table alone.
  EXPECT_EQ(HVX_MEMAlloc(100000000, 64000, &allocated), 0);
  EXPECT_EQ(HVX_MEMGetLastErrorCode(), hvx::kHvxAllocFailed);
  EXPECT_EQ(take(HVX_MEMGetLastErrorDescription()), "Failed to alloc memory");
  EXPECT_EQ(take(HVX_MEMGetLastErrorFunction()), "Alloc Function");

  // A table that fits still gets its blocks.
  ASSERT_EQ(HVX_MEMAlloc(4, 64000, &allocated), 1);
  EXPECT_EQ(allocated, 4);
  EXPECT_EQ(HVX_MEMFree(allocated), 1);
}

}  // namespace
