// CMemory's memory sizes from the hardware description, the allocation of the test memory
// as a share of the free memory, and its release.
#include <chrono>
#include <thread>

#include "tests/testlib/memory/memory_fixture.h"

namespace hvxtest::memfakes {
namespace {

using Lines = std::vector<std::string>;

TEST_F(MemoryTest, NewTesterHasTheBlockSizeAndNoBlocks) {
  EXPECT_EQ(memory->BlockSize4Test(), 64000);
  EXPECT_EQ(memory->BlocksAllocated4Test(), 0);
  EXPECT_EQ(memory->TestResult(), TESTRES_NOTSTARTED);
  EXPECT_EQ(memory->TestLog(), nullptr);
}

struct SizesCase {
  const char* name;
  std::string xml;
  std::vector<int64_t> kilobytes;  // the six sizes in interface order
};
// The case name stands for the case in test listings.
void PrintTo(const SizesCase& c, std::ostream* out) { *out << c.name; }

class MemorySizes : public MemoryTest, public ::testing::WithParamInterface<SizesCase> {};

TEST_P(MemorySizes, AreReadAsKilobytes) {
  Describe(GetParam().xml);
  ASSERT_TRUE(memory->GetInfo()) << memory->GetEntireErrorDescription();
  EXPECT_EQ((std::vector<int64_t>{memory->TotalPhysicalMemory(), memory->FreePhysicalMemory(), memory->TotalPageFile(),
                                  memory->FreePageFile(), memory->TotalYirtual(), memory->FreeVirtual()}),
            GetParam().kilobytes);
  EXPECT_TRUE(events->lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tester, MemorySizes,
    ::testing::Values(
        // The description of this platform has no virtual sizes: they read 0, no failure.
        SizesCase{"WithoutVirtualSizes", MemoryXml("1024000000"), {24682196, 1000000, 0, 0, 0, 0}},
        // A 47-bit address space is 128 TiB: far past what 32 bits of kilobytes hold.
        SizesCase{"AddressSpaceOverTwoTebibytes",
                  MemoryXml("1024000000",
                            "<TOTALVIRTUAL>140737488224256</TOTALVIRTUAL><FREEVIRTUAL>140000000000000</FREEVIRTUAL>"),
                  {24682196, 1000000, 0, 0, 137438953344, 136718750000}},
        SizesCase{"HalvesRoundToEven",
                  "<MEMORY><TOTALPHYSICAL>2560</TOTALPHYSICAL><FREEPHYSICAL>1536</FREEPHYSICAL>"
                  "<TOTALPAGEFILE>3583</TOTALPAGEFILE><FREEPAGEFILE>511</FREEPAGEFILE></MEMORY>",
                  {2, 2, 3, 0, 0, 0}},
        SizesCase{"FirstElementInDocumentOrder",
                  "<ROOT><MEMORY><TOTALPHYSICAL>10240</TOTALPHYSICAL><FREEPHYSICAL>2048</FREEPHYSICAL>"
                  "<TOTALPAGEFILE>0</TOTALPAGEFILE><FREEPAGEFILE>0</FREEPAGEFILE></MEMORY>"
                  "<FREEPHYSICAL>4096</FREEPHYSICAL></ROOT>",
                  {10, 2, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizesFailure {
  const char* name;
  std::string xml;
  std::string error;
};
void PrintTo(const SizesFailure& c, std::ostream* out) { *out << c.name; }

class MemorySizesFailure : public MemoryTest, public ::testing::WithParamInterface<SizesFailure> {};

TEST_P(MemorySizesFailure, IsARunTimeErrorOfGetInfo) {
  Describe(GetParam().xml);
  EXPECT_FALSE(memory->GetInfo());
  EXPECT_EQ(memory->GetEntireErrorDescription(), GetParam().error);
  EXPECT_TRUE(events->lines.empty());
  // The sizes read before the bad one keep their new values.
  EXPECT_EQ(memory->TotalPhysicalMemory(), 24682196);
}

INSTANTIATE_TEST_SUITE_P(
    Tester, MemorySizesFailure,
    ::testing::Values(
        SizesFailure{"MissingFreeMemory", "<MEMORY><TOTALPHYSICAL>25274568704</TOTALPHYSICAL></MEMORY>",
                     "[CMemory.CMemory.GetInfo] Error Code 91: Object variable or With block variable not set"},
        SizesFailure{"EmptyFreeMemory", "<MEMORY><TOTALPHYSICAL>25274568704</TOTALPHYSICAL><FREEPHYSICAL/></MEMORY>",
                     "[CMemory.CMemory.GetInfo] Error Code 91: Object variable or With block variable not set"},
        SizesFailure{"TextThatIsNoNumber", MemoryXml("plenty"), "[CMemory.CMemory.GetInfo] Error Code 13: Type mismatch"},
        SizesFailure{"BeyondSixtyFourBits", MemoryXml("1e30"), "[CMemory.CMemory.GetInfo] Error Code 6: Overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryTest, DescriptionRefusedByHalvexDiscIsItsError) {
  FailDescription(6, "Cannot read the memory counters");
  EXPECT_FALSE(memory->GetInfo());
  EXPECT_EQ(memory->GetEntireErrorDescription(),
            "[CMemory.HXHW_GetXMLDescription] Error Code 6: Cannot read the memory counters");
  EXPECT_EQ(events->lines, Lines{R"(comment("Cannot read the memory counters"))"});
}

TEST_F(MemoryTest, MissingHalvexDiscIsARunTimeErrorOfGetInfo) {
  hvx::NativeLibrary::overridePath("HalvexDisc", "/nonexistent/libHalvexDisc.so");
  EXPECT_FALSE(memory->GetInfo());
  EXPECT_EQ(memory->GetEntireErrorDescription(), "[CMemory.CMemory.GetInfo] Error Code 53: File not found: HalvexDisc");
}

// --------------------------------------------------------------------------- allocation

struct AllocationCase {
  const char* name;
  std::string freeBytes;
  int32_t percent;
  int32_t blocksAsked;
  const char* megabytesAsked;
};
void PrintTo(const AllocationCase& c, std::ostream* out) { *out << c.name; }

class Allocation : public MemoryTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(Allocation, AsksForTheShareOfTheFreeMemoryInBlocks) {
  Describe(MemoryXml(GetParam().freeBytes));
  EXPECT_TRUE(memory->AllocateMem4Test(GetParam().percent)) << memory->GetEntireErrorDescription();
  EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{GetParam().blocksAsked});
  EXPECT_EQ(memory->BlocksAllocated4Test(), GetParam().blocksAsked);
  // The only events are the reservation's own: from nothing to all of it.
  const std::string mb = GetParam().megabytesAsked;
  EXPECT_EQ(events->lines, (Lines{"status(\"Memory test - reserving memory\", \"0 MB of " + mb + " MB reserved\", \"\", 0)",
                                  "status(\"Memory test - reserving memory\", \"" + mb + " MB of " + mb +
                                      " MB reserved\", \"\", 100)"}));
}

INSTANTIATE_TEST_SUITE_P(Tester, Allocation,
                         ::testing::Values(AllocationCase{"NinetyFivePercentOfAMillionKB", "1024000000", 95, 15200, "927"},
                                           AllocationCase{"HalfOfTwoMillionKB", "2048000000", 50, 16000, "976"},
                                           // 4 TiB free: the sizes need more than 32 bits of KB.
                                           AllocationCase{"OnePercentOfFourTebibytes", "4398046511104", 1, 687195, "41943"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inside a control group with 512 MiB left on a machine with 21 GB available, the share is
// of the group's room: each percentage asks for its own amount, and the target the status line
// shows is that amount.
TEST_F(MemoryTest, TheShareIsOfTheControlGroupsRoomWhereThatIsLess) {
  UseMachine("cgroup-512m");
  Describe(MemoryXml("22408069120"));   // 21370 MB free
  struct Case {
    int32_t percent;
    int32_t blocks;
    const char* megabytes;
  };
  // 512 MiB is 8388.6 blocks of 64000 bytes.
  for (const Case& c : {Case{100, 8389, "512"}, Case{50, 4194, "255"}, Case{5, 419, "25"}}) {
    SCOPED_TRACE(c.percent);
    mem.allocCalls.clear();
    events->lines.clear();
    EXPECT_TRUE(memory->AllocateMem4Test(c.percent)) << memory->GetEntireErrorDescription();
    EXPECT_EQ(memory->UsableMemoryKB(), 524288);
    EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{c.blocks});
    const std::string mb = c.megabytes;
    EXPECT_EQ(events->lines.back(), "status(\"Memory test - reserving memory\", \"" + mb + " MB of " + mb +
                                        " MB reserved\", \"\", 100)");
  }
  // Where the machine has less available than the group's room, the machine's figure holds.
  Describe(MemoryXml("102400000"));   // 100000 KB
  EXPECT_TRUE(memory->AllocateMem4Test(100));
  EXPECT_EQ(memory->UsableMemoryKB(), 100000);
}

// HalvexMem keeps a reserve of the machine's memory: the target the status line shows is what
// it says it will really take of the blocks asked, so a whole reservation ends at 100 %.
TEST_F(MemoryTest, TheTargetShownIsWhatHalvexMemWillTake) {
  mem.willTake = 13000;   // of the 15200 blocks that are 95 % of 1000000 KB
  mem.grant = 13000;      // and takes them
  EXPECT_TRUE(memory->AllocateMem4Test(95));
  EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{15200});
  EXPECT_EQ(events->lines, (Lines{R"(status("Memory test - reserving memory", "0 MB of 793 MB reserved", "", 0))",
                                  R"(status("Memory test - reserving memory", "793 MB of 793 MB reserved", "", 100))"}));
}

TEST_F(MemoryTest, PartialAllocationIsNoFailure) {
  mem.grant = 3;
  EXPECT_TRUE(memory->AllocateMem4Test(1));
  EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{160});
  EXPECT_EQ(memory->BlocksAllocated4Test(), 3);
}

TEST_F(MemoryTest, ZeroPercentIsRefusedByHalvexMem) {
  EXPECT_FALSE(memory->AllocateMem4Test(0));
  EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{0});
  EXPECT_EQ(memory->GetEntireErrorDescription(), "[CMemory.HVXMemAlloc] Error Code 536870914: Wrong parameter");
  EXPECT_EQ(events->lines, Lines{R"(comment("Wrong parameter"))"});
  EXPECT_EQ(memory->BlocksAllocated4Test(), 0);
}

TEST_F(MemoryTest, BlockCountBeyondThirtyTwoBitsIsAnOverflow) {
  Describe(MemoryXml("4398046511104"));
  EXPECT_FALSE(memory->AllocateMem4Test(100000));
  EXPECT_TRUE(mem.allocCalls.empty());
  EXPECT_EQ(memory->GetEntireErrorDescription(), "[CMemory.AllocateMem4Test] Error Code 6: Overflow");
}

TEST_F(MemoryTest, UnreadableSizesAllocateNothing) {
  FailDescription(5, "No memory description");
  EXPECT_FALSE(memory->AllocateMem4Test(50));
  EXPECT_TRUE(mem.allocCalls.empty());
  EXPECT_EQ(memory->GetEntireErrorDescription(), "[CMemory.HXHW_GetXMLDescription] Error Code 5: No memory description");
  EXPECT_EQ(events->lines, Lines{R"(comment("No memory description"))"});
}

// A slow system: every step of the reservation takes a while. The window is pumped at every
// step, the status shows how much is reserved, and an abort acts at the next step.
TEST_F(MemoryTest, SlowReservationKeepsTheWindowAliveAndStopsOnAbortWithinASecond) {
  using Clock = std::chrono::steady_clock;
  mem.stepBlocks = 1000;
  mem.beforeStep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  Clock::time_point abortedAt;
  pump.at(6, [&] {
    abortedAt = Clock::now();
    memory->AbortTest();
  });
  const int pumpsBefore = pump.processCount();
  EXPECT_FALSE(memory->AllocateMem4Test(95));   // 15200 blocks asked: 16 steps
  const auto late = Clock::now() - abortedAt;
  EXPECT_LT(late, std::chrono::seconds(1));
  EXPECT_GE(pump.processCount() - pumpsBefore, 6);
  EXPECT_EQ(memory->BlocksAllocated4Test(), 5000);
  EXPECT_TRUE(memory->FreeAllocatedMem4Test());
  EXPECT_EQ(mem.freeCalls, std::vector<int32_t>{5000}) << "what was reserved before the abort goes back";
  EXPECT_TRUE(events->Starting("comment(").empty()) << "an abort is no error";
  const auto steps = events->Starting("status(\"Memory test - reserving memory\"");
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[1], R"(status("Memory test - reserving memory", "61 MB of 927 MB reserved", "", 6))");
  EXPECT_EQ(steps[5], R"(status("Memory test - reserving memory", "305 MB of 927 MB reserved", "", 32))");
}

// --------------------------------------------------------------------------- release

TEST_F(MemoryTest, ReleaseGivesBackTheBlocksObtained) {
  mem.grant = 7;
  ASSERT_TRUE(memory->AllocateMem4Test(10));
  EXPECT_TRUE(memory->FreeAllocatedMem4Test());
  EXPECT_EQ(mem.freeCalls, std::vector<int32_t>{7});
  // Never reset: the count stays what the allocation obtained.
  EXPECT_EQ(memory->BlocksAllocated4Test(), 7);
}

TEST_F(MemoryTest, ReleaseWithoutAllocationSucceeds) {
  EXPECT_TRUE(memory->FreeAllocatedMem4Test());
  EXPECT_EQ(mem.freeCalls, std::vector<int32_t>{0});
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(MemoryTest, RefusedReleaseIsShownAndRecorded) {
  mem.freeStatus = 0;
  EXPECT_FALSE(memory->FreeAllocatedMem4Test());
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "fail free memory");
  EXPECT_EQ(ui.messageBoxes()[0].title, "");
  EXPECT_EQ(ui.messageBoxes()[0].buttons, hvx::platform::MessageButtons::kOk);
  EXPECT_EQ(events->lines, Lines{R"(comment("Memory error - fail free memory"))"});
  EXPECT_EQ(memory->GetEntireErrorDescription(), "[CMemory.FreeAllocatedMem4Test] Error Code 0: The test memory could not be given back");
}

}  // namespace
}  // namespace hvxtest::memfakes
