// A request that cannot fit is refused before the entry table is asked for: building the table
// first would fill gigabytes for next to nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "memtest/halvex_mem.h"
#include "memtest/mem_library.h"
#include "memtest/memory_budget.h"

namespace hvx::mem {
namespace {

// Memory that gives nothing and remembers every request made of it.
class RecordingRefusal final : public BlockAllocator {
 public:
  std::vector<size_t> requests;
  void* allocate(size_t bytes) override {
    requests.push_back(bytes);
    return nullptr;
  }
  void release(void*) override {}
  std::byte* reserve(size_t bytes) override {
    requests.push_back(bytes);
    return nullptr;
  }
  bool commit(std::byte*, size_t) override { return false; }
  void unreserve(std::byte*, size_t) override {}
};

constexpr uint64_t kEntry = sizeof(std::byte*);

TEST(MemAlloc, ARequestThatCannotFitIsRefusedBeforeTheTableIsAskedFor) {
  const uint64_t largestTable = uint64_t{INT32_MAX} * kEntry;   // 16 GiB
  const struct {
    const char* what;
    int32_t count;
    int32_t size;
    uint64_t budget;
  } cases[] = {
      {"the largest counts: the 16 GiB table fits, a 2 GiB block does not", INT32_MAX, INT32_MAX,
       largestTable + uint64_t{INT32_MAX} - 1},
      {"the largest counts: seven 2 GiB blocks fit beside a table larger than they are", INT32_MAX, INT32_MAX,
       largestTable + 8 * uint64_t{INT32_MAX} - 1},
      {"a hundred of a thousand small blocks fit, and the table outweighs them", 1000, 64, 1000 * kEntry + 100 * 64},
      {"the table fits exactly", 1000, 64000, 1000 * kEntry},
      {"one byte short of a block", 1000, 64000, 1000 * kEntry + 64000 - 1},
      {"the table does not fit", INT32_MAX, 1, largestTable - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRefusal memory;
    MemLibrary library(memory, [&c] { return std::optional<uint64_t>(c.budget); });
    EXPECT_EQ(library.blocksToTake(c.count, c.size), 0);
    int32_t allocated = 77;
    EXPECT_EQ(library.alloc(c.count, c.size, &allocated), 0);
    EXPECT_EQ(library.lastError().code(), kHvxAllocFailed);
    EXPECT_EQ(library.lastError().function(), kAllocFunction);
    EXPECT_TRUE(memory.requests.empty()) << "asked for " << (memory.requests.empty() ? 0 : memory.requests[0]) << " bytes";
    EXPECT_FALSE(library.table().exists());
  }
}

long peakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The exported call on this machine's own budget. A budget of twice the 16 GiB table holds as
// many bytes of 2 GiB blocks as of table: the request is then taken in part, for real, and is
// no call to make in a test.
TEST(HalvexMemAlloc, TheLargestCountsAreRefusedQuicklyWithoutTakingMemory) {
  const std::optional<uint64_t> budget = runningMachineBlockBudget();
  if (!budget) GTEST_SKIP() << "this machine reports neither MemAvailable nor a control group limit";
  if (*budget >= 2 * uint64_t{INT32_MAX} * kEntry) {
    GTEST_SKIP() << "this machine's budget (" << *budget << " bytes) holds the 16 GiB table and 16 GiB of blocks";
  }
  const long before = peakResidentKiB();
  const auto start = std::chrono::steady_clock::now();
  int32_t allocated = 77;
  EXPECT_EQ(HVX_MEMAlloc(INT32_MAX, INT32_MAX, &allocated), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(HVX_MEMGetLastErrorCode(), kHvxAllocFailed);
  EXPECT_EQ(HVX_MEMBlocksToTake(INT32_MAX, INT32_MAX), 0);
  EXPECT_LT(took, std::chrono::seconds(20)) << "filling a 16 GiB table takes about a minute";
  EXPECT_LT(peakResidentKiB() - before, 256L * 1024) << "peak resident KiB grew";
  HVX_MEMFree(0);
}

}  // namespace
}  // namespace hvx::mem
