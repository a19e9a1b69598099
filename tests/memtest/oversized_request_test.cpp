// A request that cannot fit is refused before the entry table is asked for, and one taken in
// part asks for a table of the blocks taken only: a table of the count asked would fill
// gigabytes for a handful of blocks.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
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

// Memory that backs nothing: the table comes from the heap while it is small (a larger request
// is remembered and refused, as filling it would take gigabytes), blocks are address space
// only and a commit merely counts its bytes.
class AddressSpaceOnly final : public BlockAllocator {
 public:
  static constexpr size_t kLargestTableGiven = size_t{1} << 20;
  std::vector<size_t> tableRequests;
  uint64_t committedBytes = 0;

  void* allocate(size_t bytes) override {
    tableRequests.push_back(bytes);
    return bytes <= kLargestTableGiven ? std::malloc(bytes) : nullptr;
  }
  void release(void* memory) override { std::free(memory); }
  std::byte* reserve(size_t bytes) override {
    void* space = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return space == MAP_FAILED ? nullptr : static_cast<std::byte*>(space);
  }
  bool commit(std::byte*, size_t bytes) override {
    committedBytes += bytes;
    return true;
  }
  void unreserve(std::byte* address, size_t bytes) override { ::munmap(address, bytes); }
};

long peakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The largest counts on machines whose budget holds the 16 GiB table and at least as many bytes
// of 2 GiB blocks: the blocks that fit are taken, and the table holds their entries only. Each
// machine's budget is the library's own share of what it can give.
TEST(MemAlloc, TheLargestCountsOnALargeMachineTakeATableOfTheBlocksTakenOnly) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  for (const uint64_t available : {40 * kGiB, 64 * kGiB, 256 * kGiB}) {
    SCOPED_TRACE(std::to_string(available / kGiB) + " GiB the machine can give");
    const uint64_t budget = blockBudget(available);
    ASSERT_GE(budget, 2 * uint64_t{INT32_MAX} * kEntry) << "the machine must hold the table and as much of blocks";
    AddressSpaceOnly memory;
    MemLibrary library(memory, [budget] { return std::optional<uint64_t>(budget); });
    const long residentBefore = peakResidentKiB();
    const double processorBefore = processorSeconds();
    int32_t allocated = 0;
    const int16_t status = library.alloc(INT32_MAX, INT32_MAX, &allocated);
    EXPECT_LT(processorSeconds() - processorBefore, 10.0) << "filling a 16 GiB table takes about a minute";
    EXPECT_LT(peakResidentKiB() - residentBefore, 64L * 1024) << "peak resident KiB grew";
    for (const size_t bytes : memory.tableRequests) {
      EXPECT_LE(bytes, uint64_t(std::max(allocated, 1)) * kEntry) << "bytes of table asked for " << allocated << " blocks";
    }
    ASSERT_EQ(status, 1);
    ASSERT_GT(allocated, 0);
    EXPECT_EQ(allocated, library.blocksToTake(INT32_MAX, INT32_MAX));
    EXPECT_EQ(memory.committedBytes, uint64_t(allocated) * INT32_MAX) << "every block handed out is backed";
    EXPECT_NE(library.table().block(allocated - 1, INT32_MAX), nullptr);
    EXPECT_EQ(library.table().block(allocated, 1), nullptr);
    EXPECT_EQ(library.free(allocated), 1);
  }
}

// The exported call on this machine's own budget. A budget of twice the 16 GiB table holds as
// many bytes of 2 GiB blocks as of table: the request is then taken in part, for real, and is
// no call to make in a test; the library test above gives such budgets on any machine.
TEST(HalvexMemAlloc, TheLargestCountsAreRefusedQuicklyWithoutTakingMemory) {
  const std::optional<uint64_t> budget = runningMachineBlockBudget();
  if (!budget) GTEST_SKIP() << "this machine reports neither MemAvailable nor a control group limit";
  if (*budget >= 2 * uint64_t{INT32_MAX} * kEntry) {
    GTEST_SKIP() << "this machine's budget (" << *budget << " bytes) would have the call take 2 GiB blocks for real";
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
