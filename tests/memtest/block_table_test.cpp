// Building and releasing the block table, and the checks that keep every call inside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "memtest/mem_library.h"
#include "tests/memtest/fakes.h"

namespace hvx::mem {
namespace {

using testing::RefusingHeap;

void expectLastError(const MemLibrary& library, int32_t code, const char* description, const char* function) {
  EXPECT_EQ(library.lastError().code(), code);
  EXPECT_EQ(library.lastError().description(), description);
  EXPECT_EQ(library.lastError().function(), function);
}

TEST(MemAlloc, WrongCountsAreRefusedAndLeaveTheCountAlone) {
  RefusingHeap heap;
  MemLibrary library(heap);
  const std::pair<int32_t, int32_t> cases[] = {{0, 64000}, {-1, 64000}, {4, 0}, {4, -5}};
  for (auto [count, size] : cases) {
    int32_t allocated = 77;
    EXPECT_EQ(library.alloc(count, size, &allocated), 0) << count << " x " << size;
    EXPECT_EQ(allocated, 77);
    expectLastError(library, kHvxWrongParameter, "Wrong parameter", "Alloc Function");
  }
  EXPECT_FALSE(library.table().exists());
  EXPECT_TRUE(heap.live.empty());
}

TEST(MemAlloc, FullSuccessLeavesNoError) {
  RefusingHeap heap;
  MemLibrary library(heap);
  int32_t allocated = -1;
  ASSERT_EQ(library.alloc(5, 64000, &allocated), 1);
  EXPECT_EQ(allocated, 5);
  expectLastError(library, kHvxOk, "", "");
  EXPECT_EQ(heap.live.size(), 2u);   // the entry list and one reservation for the five blocks
  EXPECT_EQ(heap.committedBytes, 5u * 64000) << "every block is backed before the call returns";
  for (int i = 0; i < 5; ++i) EXPECT_NE(library.table().block(i, 64000), nullptr) << i;
}

TEST(MemAlloc, BlockTheSystemCannotBackEndsTheTableThereWithTheAllocError) {
  RefusingHeap heap;
  heap.refuse = {2};   // committing the second block
  MemLibrary library(heap);
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(4, 1000, &allocated), 1);
  EXPECT_EQ(allocated, 1) << "only the blocks committed before the refusal count";
  expectLastError(library, kHvxAllocFailed, "Failed to alloc memory", "Alloc Function");
  EXPECT_NE(library.table().block(0, 1000), nullptr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(library.table().block(i, 1000), nullptr) << i;
  EXPECT_EQ(heap.committedBytes, 1000u);
}

TEST(MemAlloc, RefusedAddressSpaceGivesNoBlocks) {
  RefusingHeap heap;
  heap.refuseReservations = true;
  MemLibrary library(heap);
  int32_t allocated = 5;
  ASSERT_EQ(library.alloc(4, 1000, &allocated), 1);
  EXPECT_EQ(allocated, 0);
  expectLastError(library, kHvxAllocFailed, "Failed to alloc memory", "Alloc Function");
}

TEST(MemAlloc, ProgressHearsEveryStepAndCanStopTheAllocation) {
  RefusingHeap heap;
  MemLibrary library(heap);
  std::vector<size_t> reports;
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(6, 100, &allocated,
                          [&](size_t committed) {
                            reports.push_back(committed);
                            return committed < 3;
                          }),
            1);
  EXPECT_EQ(reports, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(allocated, 3);
  EXPECT_EQ(library.table().block(3, 100), nullptr);
  EXPECT_EQ(library.free(allocated), 1);
  EXPECT_TRUE(heap.live.empty());
}

TEST(SystemMemory, CommitsRealPagesAndGivesThemBack) {
  SystemMemory memory;
  MemLibrary library(memory);
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(40, 64000, &allocated), 1);
  ASSERT_EQ(allocated, 40);
  // Every block is usable from its first byte to its last, and the blocks follow each other.
  for (int i = 0; i < 40; ++i) {
    std::byte* block = library.table().block(i, 64000);
    ASSERT_NE(block, nullptr);
    block[0] = std::byte{0x5A};
    block[63999] = std::byte{0xA5};
    if (i > 0) EXPECT_EQ(block - library.table().block(i - 1, 64000), 64000);
  }
  EXPECT_EQ(library.free(allocated), 1);
}

TEST(MemAlloc, RefusedTableGivesFailure) {
  RefusingHeap heap;
  heap.refuse = {0};
  MemLibrary library(heap);
  int32_t allocated = 9;
  EXPECT_EQ(library.alloc(4, 1000, &allocated), 0);
  EXPECT_EQ(allocated, 0);
  expectLastError(library, kHvxAllocFailed, "Failed to alloc memory", "Alloc Function");
  EXPECT_FALSE(library.table().exists());
}

TEST(MemAlloc, SecondAllocGivesTheEarlierTableBack) {
  RefusingHeap heap;
  MemLibrary library(heap);
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(3, 100, &allocated), 1);
  ASSERT_EQ(library.alloc(2, 50, &allocated), 1);
  EXPECT_EQ(heap.live.size(), 2u);   // the new entry list and its reservation only
  EXPECT_EQ(library.table().count(), 2u);
  EXPECT_EQ(library.table().blockSize(), 50u);
}

TEST(MemAlloc, BlocksStayInsideWhatTheSystemCanGive) {
  RefusingHeap heap;
  uint64_t budget = 3 * 64000 + 5 * 8;
  MemLibrary library(heap, [&budget] { return std::optional<uint64_t>(budget); });
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(5, 64000, &allocated), 1);
  EXPECT_EQ(allocated, 3) << "three blocks of 64000 and the 40-byte entry list fit";
  --budget;
  ASSERT_EQ(library.alloc(5, 64000, &allocated), 1);
  EXPECT_EQ(allocated, 2) << "the entry list is counted against the budget too";
  expectLastError(library, kHvxAllocFailed, "Failed to alloc memory", "Alloc Function");
  EXPECT_EQ(library.table().block(3, 64000), nullptr);
}

// An entry list larger than the budget is refused before anything is taken: filling it would
// commit it, and the kernel would end the process rather than the call failing.
TEST(MemAlloc, AnEntryListTheBudgetCannotHoldIsRefusedBeforeAnythingIsTaken) {
  RefusingHeap heap;
  uint64_t budget = 512ull << 20;
  MemLibrary library(heap, [&budget] { return std::optional<uint64_t>(budget); });
  int32_t allocated = -1;
  // 100,000,000 entries of 8 bytes: 800 MB of list for a 512 MiB budget.
  EXPECT_EQ(library.alloc(100000000, 64000, &allocated), 0);
  expectLastError(library, kHvxAllocFailed, "Failed to alloc memory", "Alloc Function");
  EXPECT_TRUE(heap.live.empty()) << "nothing was taken";
  EXPECT_EQ(heap.committedBytes, 0u);
  EXPECT_FALSE(library.table().exists());
  // At the edge: a list and one block that just fit are built, one byte less is not.
  budget = 100 * 8 + 64000;
  ASSERT_EQ(library.alloc(100, 64000, &allocated), 1);
  EXPECT_EQ(allocated, 1);
  EXPECT_TRUE(library.table().exists());
  budget = 100 * 8 + 64000 - 1;
  EXPECT_EQ(library.alloc(100, 64000, &allocated), 0);
  EXPECT_FALSE(library.table().exists());
  EXPECT_TRUE(heap.live.empty());
}

// What the library says it would take is what an allocation then takes, whatever the budget:
// none known, ample, one that caps the blocks, one that leaves room for the entry table only,
// and one the table does not fit.
TEST(MemAlloc, TheBlocksItWouldTakeAreTheBlocksItTakes) {
  const struct {
    const char* what;
    std::optional<uint64_t> budget;
    int32_t expected;   // of 5 blocks of 64000 bytes
  } cases[] = {
      {"no budget known", std::nullopt, 5},       {"ample", 1ull << 30, 5},
      {"three blocks and the table", 3 * 64000 + 5 * 8, 3}, {"a byte less", 3 * 64000 + 5 * 8 - 1, 2},
      {"the table only", 5 * 8, 0},                {"not even the table", 5 * 8 - 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefusingHeap heap;
    MemLibrary library(heap, [&c] { return c.budget; });
    EXPECT_EQ(library.blocksToTake(5, 64000), c.expected);
    int32_t allocated = 0;
    const int16_t status = library.alloc(5, 64000, &allocated);
    EXPECT_EQ(status == 1 ? allocated : 0, c.expected);
  }
  RefusingHeap heap;
  const MemLibrary library(heap);
  EXPECT_EQ(library.blocksToTake(5, 64000), 5);
  EXPECT_EQ(library.blocksToTake(0, 64000), 0) << "a count alloc refuses";
  EXPECT_EQ(library.blocksToTake(5, 0), 0) << "a size alloc refuses";
}

TEST(MemFree, ReleasesEveryBlockWhateverCountIsPassed) {
  // The caller passes the number of blocks it obtained; the reservation behind the refused
  // block and the blocks after it must still go back.
  RefusingHeap heap;
  heap.refuse = {3};
  MemLibrary library(heap);
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(4, 1000, &allocated), 1);
  ASSERT_EQ(allocated, 2);
  EXPECT_EQ(library.free(allocated), 1);
  EXPECT_TRUE(heap.live.empty());
  expectLastError(library, kHvxOk, "", "");
  EXPECT_EQ(library.free(allocated), 1) << "a second free finds no table and succeeds";
  EXPECT_EQ(library.free(0), 1);
}

TEST(MemFree, NegativeCountIsRefusedAndKeepsTheTable) {
  RefusingHeap heap;
  MemLibrary library(heap);
  int32_t allocated = 0;
  ASSERT_EQ(library.alloc(2, 100, &allocated), 1);
  EXPECT_EQ(library.free(-1), 0);
  expectLastError(library, kHvxWrongParameter, "Wrong parameter", "Free Function");
  EXPECT_TRUE(library.table().exists());
}

// Every way of naming memory outside the table is refused before anything is touched.
struct OutsideCase {
  const char* what;
  int32_t index, size, maxErrors;
  bool nullCount, nullAddresses, noTable;
};

void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.what; }

class MemTestRefuses : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(MemTestRefuses, WithWrongParameterAndNoOutput) {
  const OutsideCase& c = GetParam();
  RefusingHeap heap;
  heap.refuse = {2};   // entry 1 is empty
  MemLibrary library(heap);
  int32_t allocated = 0;
  if (!c.noTable) {
    ASSERT_EQ(library.alloc(3, 256, &allocated), 1);
  }
  uint8_t addresses[64] = {};
  int32_t errors = 55;
  int32_t* count = c.nullCount ? nullptr : &errors;
  uint8_t* list = c.nullAddresses ? nullptr : addresses;

  EXPECT_EQ(library.test(c.index, c.size, 0x55, count, list, c.maxErrors), 0);
  expectLastError(library, kHvxWrongParameter, "Wrong parameter", "Read Function");
  EXPECT_EQ(errors, 55);

  EXPECT_EQ(library.testRandom(c.index, c.size, 0x55, count, list, c.maxErrors, 1), 0);
  expectLastError(library, kHvxWrongParameter, "Wrong parameter", "Read Function");
  if (count != nullptr) {
    EXPECT_EQ(errors, 0) << "the random test clears the count first";
  }
  for (uint8_t byte : addresses) ASSERT_EQ(byte, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemTestRefuses,
    ::testing::Values(OutsideCase{"negative index", -1, 256, 8, false, false, false},
                      OutsideCase{"index past the end", 3, 256, 8, false, false, false},
                      OutsideCase{"empty entry", 1, 256, 8, false, false, false},
                      OutsideCase{"size larger than the blocks", 0, 257, 8, false, false, false},
                      OutsideCase{"negative maximum", 0, 256, -1, false, false, false},
                      OutsideCase{"no table", 0, 256, 8, false, false, true},
                      OutsideCase{"no error count", 0, 256, 8, true, false, false},
                      OutsideCase{"no address buffer", 0, 256, 8, false, true, false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
}  // namespace hvx::mem
