// The exported interface of libHalvexMem.so on a small table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "memtest/halvex_mem.h"

namespace {

// Fails the test if a getter returns null, copies the text (empty when null) and then releases it
// with std::free, so each getter's string belongs to the caller and must be taken exactly once.
std::string take(char* text) {
  EXPECT_NE(text, nullptr);
  std::string copy = text != nullptr ? text : "";
  std::free(text);
  return copy;
}

// Sixteen blocks of 64000 bytes are taken, the three getters must read empty after the success,
// and every block must pass the plain test with each of four patterns before the table is freed.
TEST(HalvexMemExports, AllocTestFreeOnAFewBlocks) {
  int32_t allocated = 0;
  ASSERT_EQ(HVX_MEMAlloc(16, 64000, &allocated), 1);
  ASSERT_EQ(allocated, 16);
  EXPECT_EQ(HVX_MEMGetLastErrorCode(), 0);
  EXPECT_EQ(take(HVX_MEMGetLastErrorDescription()), "");
  EXPECT_EQ(take(HVX_MEMGetLastErrorFunction()), "");
  // Room for the eight 8-byte addresses that maxErrors 8 allows.
  uint8_t addresses[64];
  for (int32_t block = 0; block < allocated; ++block) {
    for (int32_t pattern : {0x00, 0xFF, 0x55, 0xAA}) {
      int32_t errors = -1;
      ASSERT_EQ(HVX_MEMTest(block, 64000, pattern, &errors, addresses, 8), 1);
      ASSERT_EQ(errors, 0);
    }
  }
  EXPECT_EQ(HVX_MEMFree(allocated), 1);
}

TEST(HalvexMemExports, WrongParametersAreRecordedForTheGetters) {
  int32_t allocated = 0;
  ASSERT_EQ(HVX_MEMAlloc(2, 1000, &allocated), 1);
  int32_t errors = 3;
  uint8_t addresses[64];
  // Index 2 is past a two-block table, and size 1001 is one byte over the 1000-byte blocks; both
  // are refused and errors keeps its 3.
  EXPECT_EQ(HVX_MEMTest(2, 1000, 0, &errors, addresses, 8), 0);
  EXPECT_EQ(HVX_MEMTest(0, 1001, 0, &errors, addresses, 8), 0);
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(HVX_MEMGetLastErrorCode(), 0x20000002);
  EXPECT_EQ(take(HVX_MEMGetLastErrorDescription()), "Wrong parameter");
  EXPECT_EQ(take(HVX_MEMGetLastErrorFunction()), "Read Function");
  EXPECT_EQ(HVX_MEMFree(allocated), 1);
  // The free removes the table, so even index 0 is refused, while a free with no table still
  // returns 1.
  EXPECT_EQ(HVX_MEMTest(0, 1000, 0, &errors, addresses, 8), 0) << "no table after the free";
  EXPECT_EQ(HVX_MEMFree(0), 1);
  EXPECT_EQ(HVX_MEMAlloc(0, 64000, &allocated), 0);
  // The refused alloc replaces the earlier test error, so the getters always describe the latest
  // failing call.
  EXPECT_EQ(take(HVX_MEMGetLastErrorFunction()), "Alloc Function");
}

// All eight bytes are read, lowest first: 78 56 34 12 FF 7F 00 00 gives 0x00007FFF12345678, and a
// set bit 31 stays positive because bytes 4 to 7 are zero.
TEST(HalvexMemExports, StrToLongReadsEightLittleEndianBytes) {
  struct Case { uint8_t bytes[8]; int64_t value; };
  const Case cases[] = {
      {{0x00, 0x00, 0x41, 0x00, 0, 0, 0, 0}, 0x00410000},
      {{0x78, 0x56, 0x34, 0x12, 0xFF, 0x7F, 0, 0}, 0x00007FFF12345678},
      {{0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0}, 0x80000000},   // no sign from bit 31
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(HVX_MEMStrToLong(c.bytes), c.value);
  EXPECT_EQ(HVX_MEMStrToLong(nullptr), 0);
}

TEST(HalvexMemExports, ReportedAddressesRoundTripThroughStrToLong) {
  int32_t allocated = 0;
  ASSERT_EQ(HVX_MEMAlloc(1, 5000, &allocated), 1);
  uint8_t addresses[8 * 8];
  int32_t errors = 0;
  // The random test reports bytes of block 0 as failing; each must lie inside the block.
  ASSERT_EQ(HVX_MEMTestRand(0, 5000, 0x11, &errors, addresses, 8), 0);
  // At least eight errors means all eight address slots were written before they are decoded.
  ASSERT_GE(errors, 8);
  const int64_t first = HVX_MEMStrToLong(addresses);
  // Each later address must lie above the first and less than 5000 bytes after it.
  for (int j = 1; j < 8; ++j) {
    const int64_t address = HVX_MEMStrToLong(addresses + 8 * j);
    EXPECT_GT(address, first);
    EXPECT_LT(address, first + 5000);
  }
  EXPECT_EQ(HVX_MEMFree(allocated), 1);
}

}  // namespace
