// TestAllocatedMemWithValue: one byte value over every allocated block, with the failing
// addresses, the caps on what is reported, the poll for pause and abort, and the test log.
#include "tests/testlib/memory/memory_fixture.h"

namespace hvxtest::memfakes {
namespace {

using Lines = std::vector<std::string>;

std::string Progress(const std::string& name, int value, int percent) {
  return "status(\"" + name + "\", \"Testing value: " + std::to_string(value) + "\", \"\", " + std::to_string(percent) +
         ")";
}

TEST_F(MemoryTest, WithoutBlocksOnlyTheOpeningIsRaised) {
  EXPECT_TRUE(memory->TestAllocatedMemWithValue(7, "run"));
  EXPECT_EQ(events->lines, Lines{Progress("run", 7, 0)});
  EXPECT_TRUE(mem.tested.empty());
}

// An address above 2^63: printed whole, unsigned, in hexadecimal.
TEST_F(MemoryTest, FailingByteIsReportedWithItsWholeAddress) {
  Allocate(10);
  mem.badBlocks[3] = {{0xFFFF800000001234ull}};
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(170, "run"));
  Lines expected{Progress("run", 170, 0)};
  for (int i = 0; i < 10; ++i) {
    if (i == 3) {
      expected.push_back(R"(comment("Memory error - Error at:  0xFFFF800000001234"))");
      expected.push_back(R"(status("run", "", "Error at:  0xFFFF800000001234", -1))");
    }
    expected.push_back(Progress("run", 170, i * 10));
  }
  expected.push_back(R"(status("run", "", "[CMemory.TestAllocatedMemWithValue] Error Code 0: The memory did not hold the value 170: 1 byte(s) read back wrong", -1))");
  expected.push_back(R"(status("run", "", "Total Errors:  1", -1))");
  EXPECT_EQ(events->lines, expected);
  EXPECT_EQ(mem.tested.size(), 10u);  // the blocks after the bad one are still tested
}

TEST(MemoryErrorAddress, KeepsAllSixtyFourBits) {
  EXPECT_EQ(MemoryErrorAddressText(0x7F3A5C001234ull), "Error at:  0x7F3A5C001234");
  EXPECT_EQ(MemoryErrorAddressText(0x80000000ull), "Error at:  0x80000000");
  EXPECT_EQ(MemoryErrorAddressText(UINT64_MAX), "Error at:  0xFFFFFFFFFFFFFFFF");
}

struct CapCase {
  const char* name;
  int32_t lErrMAx;
  int32_t asked;     // addresses asked of HalvexMem
  size_t reported;
};
// The case name stands for the case in test listings.
void PrintTo(const CapCase& c, std::ostream* out) { *out << c.name; }

class AddressCap : public MemoryTest, public ::testing::WithParamInterface<CapCase> {};

// Twelve failing bytes in one block: at most eight addresses cross from HalvexMem, the total
// counts all twelve.
TEST_P(AddressCap, LimitsTheAddressesButNotTheTotal) {
  Allocate(1);
  std::vector<uint64_t> addresses;
  for (uint64_t a = 0; a < 12; ++a) addresses.push_back(0x7F0000010000ull + a);
  mem.badBlocks[0] = {addresses, 12};
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(1, "run", GetParam().lErrMAx));
  EXPECT_EQ(mem.maxErrorsAsked, std::vector<int32_t>{GetParam().asked});
  EXPECT_EQ(events->Starting("comment(").size(), GetParam().reported);
  if (GetParam().reported > 0)
    EXPECT_EQ(events->Starting("comment(").back(),
              "comment(\"Memory error - Error at:  0x7F000001000" + std::to_string(GetParam().reported - 1) + "\")");
  EXPECT_EQ(events->lines.back(), R"(status("run", "", "Total Errors:  12", -1))");
}

INSTANTIATE_TEST_SUITE_P(Tester, AddressCap,
                         ::testing::Values(CapCase{"Default", 8, 8, 8}, CapCase{"Fewer", 3, 3, 3},
                                           CapCase{"MoreThanTheBufferHolds", 20, 8, 8}, CapCase{"None", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// 130 blocks with eight reported addresses each: the error status events stop once 1024
// addresses have been reported (after the 127th block), the comments go on for all 1040.
TEST_F(MemoryTest, ErrorStatusEventsStopAtTheCap) {
  Allocate(130);
  for (int32_t b = 0; b < 130; ++b) {
    std::vector<uint64_t> addresses;
    for (uint64_t a = 0; a < 8; ++a) addresses.push_back(0x100000000ull + 64000ull * b + a);
    mem.badBlocks[b] = {addresses};
  }
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(0, "run"));
  size_t errorStatus = 0;
  for (const auto& l : events->Starting(R"(status("run", "", "Error at:)")) ++errorStatus, (void)l;
  EXPECT_EQ(errorStatus, 1016u);
  EXPECT_EQ(events->Starting("comment(").size(), 1040u);
  EXPECT_EQ(events->lines.back(), R"(status("run", "", "Total Errors:  1040", -1))");
}

TEST_F(MemoryTest, NegativeCapMakesEveryBlockFailWithoutAddresses) {
  Allocate(3);
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(9, "run", -1));
  EXPECT_TRUE(events->Starting("comment(").empty());
  EXPECT_EQ(events->lines.back(), R"(status("run", "", "Total Errors:  0", -1))");
}

// A block HalvexMem refuses leaves its count untouched: the errors of the block before are
// not counted twice.
TEST_F(MemoryTest, RefusedBlockDoesNotRepeatTheErrorsBeforeIt) {
  Allocate(3);
  mem.badBlocks[0] = {{0x1000}, 5};
  mem.emptyEntries = {1};
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(9, "run"));
  EXPECT_EQ(mem.tested.size(), 3u);
  EXPECT_EQ(events->lines.back(), R"(status("run", "", "Total Errors:  5", -1))");
}

// Pause and abort are looked at every hundredth block (0, 100, 200 …). Pumps: one after blocks
// 0, 16, 32 … and one more at each poll, so pump 5 follows block 48.
TEST_F(MemoryTest, AbortTakesEffectAtTheNextPollWithoutTheErrorEvents) {
  Allocate(250);
  mem.badBlocks[2] = {{0x2000}};
  pump.at(5, [this] { memory->AbortTest(); });  // after block 48
  EXPECT_TRUE(memory->TestAllocatedMemWithValue(85, "run"));
  EXPECT_EQ(mem.tested.size(), 101u);  // blocks 0 … 100
  EXPECT_EQ(events->lines.back(), Progress("run", 85, 40));
  EXPECT_TRUE(events->Starting(R"(status("run", "", "Total Errors)").empty());
  // The flag stays set: the next value tests block 0 and stops.
  mem.tested.clear();
  EXPECT_TRUE(memory->TestAllocatedMemWithValue(86, "run"));
  EXPECT_EQ(mem.tested.size(), 1u);
}

TEST_F(MemoryTest, WindowIsPumpedEverySixteenBlocksAndAtEveryPoll) {
  Allocate(250);
  EXPECT_TRUE(memory->TestAllocatedMemWithValue(1, "run"));
  EXPECT_EQ(pump.processCount(), 16 + 3);  // blocks 0, 16 … 240; polls at 0, 100, 200
  EXPECT_TRUE(pump.waits().empty());
}

TEST_F(MemoryTest, PauseWaitsInTheEventLoopUntilResumed) {
  Allocate(150);
  memory->CreateLog(true);
  pump.at(2, [this] { memory->PauseTest(); });  // the poll after block 0
  size_t testedWhenResumed = 0;
  pump.at(6, [this, &testedWhenResumed] {
    testedWhenResumed = mem.tested.size();
    memory->ResumeTest();
  });
  EXPECT_TRUE(memory->TestAllocatedMemWithValue(170, "run"));
  EXPECT_EQ(mem.tested.size(), 150u);
  EXPECT_EQ(pump.waits().size(), 3u);
  EXPECT_EQ(testedWhenResumed, 1u);  // the pause held the run after block 0
  ASSERT_NE(memory->TestLog(), nullptr);
  const auto messages = memory->TestLog()->Messages();
  std::vector<std::string> heads;
  for (int i = 1; i <= messages->count(); ++i) heads.push_back(messages->item(i).substr(0, 13));
  EXPECT_EQ(heads, (Lines{"Test name: Te", "Test started ", "Testing value", "Test paused a", "Test resumed ",
                          "Test ended at"}));
  EXPECT_EQ(memory->TestLog()->result(), TESTRES_OK);
}

TEST_F(MemoryTest, LogKeepsTheFailingAddressesAndEndsAsError) {
  Allocate(2);
  memory->CreateLog(true);
  mem.badBlocks[1] = {{0x7FFF00001000ull}};
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(170, "run"));
  const auto messages = memory->TestLog()->Messages();
  ASSERT_EQ(messages->count(), 5);
  EXPECT_EQ(messages->item(1), "Test name: TestAllocatedMemWithValue");
  EXPECT_EQ(messages->item(3), "Testing value: 170");
  EXPECT_EQ(messages->item(4), "Error at:  0x7FFF00001000");
  EXPECT_EQ(memory->TestLog()->result(), TESTRES_ERROR);
}

// A HalvexMem without its test function: the run-time error ends the run with the two
// closing error events.
TEST_F(MemoryTest, MissingTestFunctionIsARunTimeError) {
  Allocate(2);
  hvx::NativeLibrary::overridePath("HalvexMem", FAKE_HALVEX_DISC_PATH);
  EXPECT_FALSE(memory->TestAllocatedMemWithValue(3, "run"));
  EXPECT_EQ(events->lines,
            (Lines{Progress("run", 3, 0),
                   R"(status("run", "", "[CMemory.TestAllocatedMemWithValue] Error Code 453: Can't find DLL entry point HVX_MEMTest in HalvexMem", -1))",
                   R"(status("run", "", "Total Errors:  0", -1))"}));
}

}  // namespace
}  // namespace hvxtest::memfakes
