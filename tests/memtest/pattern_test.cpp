// The write-and-read-back kernel against real memory and against injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "memtest/mem_library.h"
#include "tests/memtest/fakes.h"

namespace hvx::mem {
namespace {

// The real memory access with faults put in: a "stuck" byte is really changed in memory right
// after it is written, so the kernel's own read-back must find it; a "flicker" word reads back
// wrong once as a word (or line) while its bytes read back right afterwards.
class FaultyAccess : public MemoryAccess {
 public:
  // The offsets in stuck and flicker count from block, so one set of numbers works whatever
  // address the library handed out.
  FaultyAccess(const std::byte* block, std::set<size_t> stuck, std::set<size_t> flicker = {})
      : block_(block), stuck_(std::move(stuck)), flicker_(std::move(flicker)) {}

  // The real line store goes first, then the stuck bytes inside it are changed in memory, so the
  // kernel's own read-back sees a genuinely wrong byte rather than a faked reply.
  void storeLine(std::byte* at, uint32_t word) {
    MemoryAccess::storeLine(at, word);
    spoil(at, kLineBytes);
  }
  // Bit k of the mask stands for the k-th 4-byte word of the line: a flicker offset equal to the
  // line's offset plus 4k sets that bit even though memory holds the right value.
  unsigned lineMismatch(const std::byte* at, uint32_t word) {
    unsigned mask = MemoryAccess::lineMismatch(at, word);
    for (unsigned k = 0; k < kLineBytes / 4; ++k) {
      if (flicker_.count(offset(at) + 4 * k) != 0) mask |= 1u << k;
    }
    return mask;
  }
  void storeWord(std::byte* at, uint32_t word) {
    MemoryAccess::storeWord(at, word);
    spoil(at, 4);
  }
  // XOR with 0x100 spoils a flicker word only when read as a word; memory itself is left right, so
  // a later byte-by-byte check finds its bytes correct.
  uint32_t loadWord(const std::byte* at) {
    return MemoryAccess::loadWord(at) ^ (flicker_.count(offset(at)) != 0 ? 0x100u : 0u);
  }
  void storeByte(std::byte* at, uint8_t value) {
    MemoryAccess::storeByte(at, value);
    spoil(at, 1);
  }

 private:
  size_t offset(const std::byte* at) const { return static_cast<size_t>(at - block_); }
  // Each stuck byte has bit 0x10 flipped, which changes it whatever pattern was stored (0xA5
  // becomes 0xB5). The volatile access makes the change really reach memory after the store.
  void spoil(std::byte* at, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
      if (stuck_.count(offset(at) + i) != 0) {
        auto* cell = reinterpret_cast<volatile uint8_t*>(at + i);
        *cell = static_cast<uint8_t>(*cell ^ 0x10);
      }
    }
  }

  const std::byte* block_;
  std::set<size_t> stuck_;
  std::set<size_t> flicker_;
};

using testing::RefusingHeap;

constexpr int32_t kBlock = 64000;

class PatternTest : public ::testing::Test {
 protected:
  // Two blocks are asked for and alloc must report 1; only block 0 is used. The 0xEE fill shows
  // any byte written past the tested size, and the 0xCC fill shows any address slot the library
  // never stored.
  void SetUp() override {
    int32_t allocated = 0;
    ASSERT_EQ(library.alloc(2, kBlock, &allocated), 1);
    block = library.table().block(0, kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xEE, kBlock);
    std::memset(addresses, 0xCC, sizeof addresses);
  }

  // The packed address list is copied out with memcpy instead of being read in place, since the
  // byte array has no alignment for uint64_t.
  std::vector<uint64_t> storedAddresses(int32_t count) const {
    std::vector<uint64_t> list(static_cast<size_t>(count));
    std::memcpy(list.data(), addresses, list.size() * kAddressBytes);
    return list;
  }
  uint64_t at(size_t offset) const { return reinterpret_cast<uintptr_t>(block + offset); }

  RefusingHeap heap;
  MemLibrary library{heap};
  std::byte* block = nullptr;
  uint8_t addresses[8 * kAddressBytes + 8];
  // -1 is a count the library never reports, so a call that leaves errors unwritten fails the
  // count checks.
  int32_t errors = -1;
};

TEST_F(PatternTest, SoundMemoryPassesForEverySizeAndTouchesNothingBeyondIt) {
  // The sizes sit around multiples of 4 and 64 and at both ends of the block. 0x1A5 carries bits
  // above the low byte, and only 0xA5 is expected in memory.
  for (int32_t size : {0, 1, 3, 4, 7, 63, 64, 65, 68, 131, 1000, kBlock - 1, kBlock}) {
    std::memset(block, 0xEE, kBlock);
    for (int32_t pattern : {0x00, 0xFF, 0x55, 0xAA, 0x1A5}) {
      ASSERT_EQ(library.test(0, size, pattern, &errors, addresses, 8), 1) << size;
      EXPECT_EQ(errors, 0);
      EXPECT_EQ(library.lastError().code(), kHvxOk);
      const auto value = static_cast<std::byte>(pattern & 0xFF);
      for (int32_t i = 0; i < size; ++i) ASSERT_EQ(block[i], value) << "size " << size << " byte " << i;
      for (int32_t i = size; i < kBlock; ++i) ASSERT_EQ(block[i], std::byte{0xEE}) << "size " << size << " byte " << i;
    }
  }
}

// Faults at chosen offsets of a 64000-byte block, including the block's last bytes and the
// parts tested line by line, word by word and byte by byte.
struct FaultCase {
  const char* what;
  int32_t size;
  std::set<size_t> stuck;
  std::set<size_t> flicker;
  std::vector<size_t> expected;   // offsets of the reported errors, in order
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class PatternFaults : public PatternTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PatternFaults, AreCountedAndReportedAtTheirAddresses) {
  const FaultCase& c = GetParam();
  FaultyAccess access(block, c.stuck, c.flicker);
  // testWith returns 0 when any error was found.
  EXPECT_EQ(library.testWith(access, 0, c.size, 0xA5, &errors, addresses, 8), 0);
  ASSERT_EQ(errors, static_cast<int32_t>(c.expected.size()));
  EXPECT_EQ(library.lastError().code(), kHvxReadMemoryError);
  EXPECT_EQ(library.lastError().description(), "Error read from memory");
  EXPECT_EQ(library.lastError().function(), "Read Function");
  std::vector<uint64_t> expected;
  // Only the first eight errors have stored addresses because 8 is passed as the maximum;
  // twelve_bytes_only_eight_kept still expects a count of 12.
  for (size_t i = 0; i < c.expected.size() && i < 8; ++i) expected.push_back(at(c.expected[i]));
  EXPECT_EQ(storedAddresses(std::min(errors, 8)), expected);
}

std::set<size_t> range(size_t from, size_t count) {
  std::set<size_t> offsets;
  for (size_t i = 0; i < count; ++i) offsets.insert(from + i);
  return offsets;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternFaults,
    ::testing::Values(
        FaultCase{"one_byte_in_a_line", kBlock, {130}, {}, {130}},
        FaultCase{"word_far_into_the_block", kBlock, {60001, 60003}, {}, {60001, 60003}},
        FaultCase{"last_four_bytes", kBlock, range(63996, 4), {}, {63996, 63997, 63998, 63999}},
        FaultCase{"word_after_the_last_line", 68, {66}, {}, {66}},
        FaultCase{"trailing_byte", 7, {6}, {}, {6}},
        FaultCase{"word_read_wrong_while_its_bytes_read_right", kBlock, {}, {4000}, {4000}},
        FaultCase{"flicker_in_the_word_tail", 70, {}, {64}, {64}},
        FaultCase{"twelve_bytes_only_eight_kept", kBlock, range(200, 12), {},
                  {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211}}),
    [](const auto& info) { return std::string(info.param.what); });

// A maximum of 0 still counts every stuck byte, but every slot must keep its 0xCC fill.
TEST_F(PatternTest, MaximumZeroCountsButStoresNoAddress) {
  FaultyAccess access(block, {10, 20, 30});
  EXPECT_EQ(library.testWith(access, 0, kBlock, 0x00, &errors, addresses, 0), 0);
  EXPECT_EQ(errors, 3);
  for (uint8_t byte : addresses) ASSERT_EQ(byte, 0xCC);
}

TEST_F(PatternTest, AfterAFailureACleanTestClearsTheError) {
  FaultyAccess access(block, {10});
  ASSERT_EQ(library.testWith(access, 0, kBlock, 0x00, &errors, addresses, 8), 0);
  EXPECT_EQ(library.test(0, kBlock, 0x00, &errors, addresses, 8), 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(library.lastError().code(), kHvxOk);
  EXPECT_EQ(library.lastError().function(), "");
}

// Size 0 passes with no errors. Over 10000 bytes, 700 to 1300 errors means about one byte in ten
// was picked, and afterwards every byte holds 0x33. The stored addresses must lie in the tested
// range and rise strictly.
TEST_F(PatternTest, RandomTestFillsTheBlockAndPicksAboutOneByteInTen) {
  EXPECT_EQ(library.testRandom(0, 0, 0x33, &errors, addresses, 8, 7), 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(library.testRandom(0, 10000, 0x33, &errors, addresses, 8, 7), 0);
  EXPECT_GT(errors, 700);
  EXPECT_LT(errors, 1300);
  EXPECT_EQ(library.lastError().code(), kHvxReadMemoryError);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(block[i], std::byte{0x33});
  const auto list = storedAddresses(8);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_GE(list[i], at(0));
    EXPECT_LT(list[i], at(10000));
    if (i > 0) {
      EXPECT_GT(list[i], list[i - 1]);
    }
  }
}

}  // namespace
}  // namespace hvx::mem
