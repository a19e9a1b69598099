// The eight pattern tests and the manual test: the values each writes, their names, their
// progress, their end on bad memory, abort and the error path.
#include "tests/testlib/memory/memory_fixture.h"

namespace hvxtest::memfakes {
namespace {

using Lines = std::vector<std::string>;

struct PatternCase {
  const char* id;
  bool (CMemory::*method)();
  std::string name;     // the test's own events
  std::string runName;  // its value runs' per-block events
  std::vector<int> values;
};
// The case name stands for the case in test listings.
void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.id; }

class PatternTest : public MemoryTest, public ::testing::WithParamInterface<PatternCase> {};

// Allocate(2) gives two blocks, so each value is tested twice and tested.size() is twice the value
// count; for Walking ones, 8 values give 16 block tests.
TEST_P(PatternTest, WritesItsValuesOverEveryBlockAndPasses) {
  Allocate(2);
  const PatternCase& c = GetParam();
  // The member pointer is called through the fixture's CMemory, so one test body covers all eight
  // pattern methods.
  EXPECT_TRUE(((*memory).*c.method)());
  EXPECT_EQ(mem.ValuesOverBlock0(), c.values);
  EXPECT_EQ(mem.tested.size(), 2 * c.values.size());
  // The first event is always the test's own opening status at 0 under its name, and the last is
  // completion with code 3, the code these tests see on a pass.
  EXPECT_EQ(events->lines.front(), "status(\"" + c.name + "\", \"\", \"\", 0)");
  EXPECT_EQ(events->lines.back(), "completion(\"" + c.name + "\", 3)");
  // lines[1] is the opening of the first value run, which carries runName; runName differs from
  // name only for Flood0, whose runs report "Memory test - Flood".
  EXPECT_EQ(events->lines[1], "status(\"" + c.runName + "\", \"Testing value: " + std::to_string(c.values[0]) +
                                  "\", \"\", 0)");
}

// The name lambda uses each case's id, so listings read Tester/PatternTest.WalkingOnes and so on,
// matching PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Tester, PatternTest,
    ::testing::Values(
        PatternCase{"MainDataPatterns", &CMemory::MainDataPatternsTest, "Memory test - Main data patterns",
                    "Memory test - Main data patterns",
                    {0x00, 0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x11, 0x22, 0x44, 0x88, 0xF0, 0x0F}},
        PatternCase{"WalkingOnes", &CMemory::WalkingOnesTest, "Memory test - Walking ones",
                    "Memory test - Walking ones", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
        PatternCase{"WalkingZeros", &CMemory::WalkingZerosTest, "Memory test - Walking zeros",
                    "Memory test - Walking zeros", {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}},
        PatternCase{"MovingInversion", &CMemory::MovingInversionTest, "Memory test - Moving inversion",
                    "Memory test - Moving inversion", {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00}},
        PatternCase{"Flood0", &CMemory::Flood0Test, "Memory test - Flood 0", "Memory test - Flood", {0x00}},
        PatternCase{"Flood1", &CMemory::Flood1Test, "Memory test - Flood 1", "Memory test - Flood 1", {0xFF}},
        PatternCase{"Checkerboard", &CMemory::CheckboardTest, "Memory test - Checkerboard",
                    "Memory test - Checkerboard", {0xAA}},
        PatternCase{"InverseCheckerboard", &CMemory::InverseCheckboardTest, "Memory test - Inverted Checkerboard",
                    "Memory test - Inverted Checkerboard", {0x55}}),
    [](const auto& info) { return std::string(info.param.id); });

// Progress runs 0-100 over the values; the closing status of this test has an empty name.
TEST_F(MemoryTest, WalkingOnesRaisesItsEventsInOrder) {
  // With one block, each value run adds exactly two events (its opening and one block progress),
  // which accounts for the extra 8 * 2 lines below.
  Allocate(1);
  EXPECT_TRUE(memory->WalkingOnesTest());
  const std::string name = "Memory test - Walking ones";
  Lines expected{"status(\"" + name + "\", \"\", \"\", 0)"};
  // The test's progress is the value index over eight values, rounded half to even: 1/8 = 12.5
  // gives 12, 3/8 = 37.5 gives 38, 5/8 = 62.5 gives 62 and 7/8 = 87.5 gives 88.
  for (int percent : {12, 25, 38, 50, 62, 75, 88, 100}) {
    expected.push_back("status(\"" + name + "\", \"\", \"\", " + std::to_string(percent) + ")");
  }
  // This test closes with an extra 100 status whose name is empty, just before completion.
  expected.push_back(R"(status("", "", "", 100))");
  expected.push_back("completion(\"" + name + "\", 3)");
  EXPECT_EQ(events->WithoutBlockProgress(), expected);
  // Each value run: its opening and one progress event per block.
  EXPECT_EQ(events->lines.size(), expected.size() + 8 * 2);
}

TEST_F(MemoryTest, SingleValueTestReportsAllDoneAfterItsValue) {
  Allocate(1);
  // Flood0 has one value, so 100 follows its only run directly, and its closing 100 keeps the
  // test's name rather than being empty.
  EXPECT_TRUE(memory->Flood0Test());
  EXPECT_EQ(events->WithoutBlockProgress(),
            (Lines{R"(status("Memory test - Flood 0", "", "", 0))", R"(status("Memory test - Flood 0", "", "", 100))",
                   R"(status("Memory test - Flood 0", "", "", 100))", R"(completion("Memory test - Flood 0", 3))"}));
}

// Bad memory found with the third value: the rest are not written and the test ends as an error.
TEST_F(MemoryTest, BadMemoryEndsThePatternTestAsAnError) {
  Allocate(4);
  // Block 1 holds a failing byte, and badValues ties the failure to 0xF8, the third Moving
  // inversion value, so the first two values pass.
  mem.badBlocks[1] = {{0x55AA00001000ull}};
  mem.badValues = {0xF8};
  EXPECT_FALSE(memory->MovingInversionTest());
  // Block 0 sees FE, FC and F8 and nothing after, showing that the test stops at the first failing
  // value.
  EXPECT_EQ(mem.ValuesOverBlock0(), (std::vector<int>{0xFE, 0xFC, 0xF8}));
  const Lines& l = events->lines;
  ASSERT_GE(l.size(), 4u);
  // The tail holds the value run's error and total, then the test's memory comment, then
  // completion with code 2, the code these tests see on an error.
  EXPECT_EQ(Lines(l.end() - 4, l.end()),
            (Lines{R"(status("Memory test - Moving inversion", "", "[CMemory.TestAllocatedMemWithValue] Error Code 0: The memory did not hold the value 248: 1 byte(s) read back wrong", -1))",
                   R"(status("Memory test - Moving inversion", "", "Total Errors:  1", -1))",
                   R"(comment("Memory error - memory allocation failed "))",
                   R"(completion("Memory test - Moving inversion", 2))"}));
  EXPECT_EQ(events->Starting("comment(\"Memory error - Error at:").size(), 1u);
  // A failed Moving inversion still leaves TestResult at TESTRES_NOTSTARTED; only
  // MainDataPatternsTest changes it.
  EXPECT_EQ(memory->TestResult(), TESTRES_NOTSTARTED);
}

TEST_F(MemoryTest, OnlyTheMainDataPatternsTestKeepsAVerdict) {
  Allocate(2);
  EXPECT_TRUE(memory->WalkingZerosTest());
  EXPECT_EQ(memory->TestResult(), TESTRES_NOTSTARTED);
  // Every pump during MainDataPatternsTest checks that the verdict reads TESTRES_RUNNING; the hook
  // is cleared afterwards so later runs are not checked.
  pump.onEveryPump([this] {
    if (memory->TestResult() != TESTRES_RUNNING) ADD_FAILURE() << "verdict while running: " << memory->TestResult();
  });
  EXPECT_TRUE(memory->MainDataPatternsTest());
  pump.onEveryPump(nullptr);
  EXPECT_EQ(memory->TestResult(), TESTRES_OK);
  // One bad address in block 0 is enough to turn the verdict to TESTRES_ERROR.
  mem.badBlocks[0] = {{0x1000}};
  EXPECT_FALSE(memory->MainDataPatternsTest());
  EXPECT_EQ(memory->TestResult(), TESTRES_ERROR);
}

// Abort while the only value runs: the value run stops at its next poll, the test closes as
// aborted. Memory errors found before the abort are reported but do not make it an error.
TEST_F(MemoryTest, AbortedTestEndsAsAborted) {
  // With 250 blocks, pumps come after blocks 0, 16, 32 … and at each poll (0, 100, 200), so pump 4
  // follows block 32 and the abort is seen at the poll at block 100.
  Allocate(250);
  mem.badBlocks[1] = {{0x3000}};
  pump.at(4, [this] { memory->AbortTest(); });
  EXPECT_TRUE(memory->Flood1Test());
  // The 101 block tests are blocks 0 to 100, the last one tested before the poll that stops the
  // run.
  EXPECT_EQ(mem.tested.size(), 101u);
  const Lines& l = events->lines;
  // The test closes with two 100 statuses and completion code 5, with no error lines, although
  // block 1 failed.
  EXPECT_EQ(Lines(l.end() - 3, l.end()),
            (Lines{R"(status("Memory test - Flood 1", "", "", 100))", R"(status("Memory test - Flood 1", "", "", 100))",
                   R"(completion("Memory test - Flood 1", 5))"}));
  // The bad byte in block 1 was found before the abort, so its comment is still raised.
  EXPECT_EQ(events->Starting(R"(comment("Memory error - Error at:)").size(), 1u);
}

// After an abort every remaining value tests block 0 only.
TEST_F(MemoryTest, AbortedMultiValueTestTouchesBlockZeroForTheRest) {
  Allocate(250);
  pump.at(4, [this] { memory->AbortTest(); });
  EXPECT_TRUE(memory->WalkingZerosTest());
  // The first value tests blocks 0 to 100; the abort flag stays set, so each of the other seven
  // values tests block 0 only.
  EXPECT_EQ(mem.tested.size(), 101u + 7u);
  EXPECT_EQ(events->lines.back(), R"(completion("Memory test - Walking zeros", 5))");
}

TEST_F(MemoryTest, NoTestMemoryPassesWithoutTestingAnything) {
  // Without Allocate there are no blocks: nothing is tested, and the test still completes with
  // code 3.
  EXPECT_TRUE(memory->CheckboardTest());
  EXPECT_TRUE(mem.tested.empty());
  EXPECT_EQ(events->lines.back(), R"(completion("Memory test - Checkerboard", 3))");
}

// A run-time error in the test itself (here raised by the client's handler of the opening
// event) takes the error path under the test's error label.
TEST_F(MemoryTest, RunTimeErrorTakesTheErrorPath) {
  Allocate(1);
  bool thrown = false;
  // The handler throws on the first recorded line, the opening status; the flag keeps it from
  // throwing again on the error-path events.
  events->onLine = [&thrown](const std::string&) {
    if (!thrown) {
      thrown = true;
      throw hvx::RuntimeError(hvx::kErrOverflow);
    }
  };
  EXPECT_FALSE(memory->MainDataPatternsTest());
  // On the error path, completion with code 2 comes before the error status, whose label joins
  // "CMemory." with the test's error label.
  EXPECT_EQ(events->lines,
            (Lines{R"(status("Memory test - Main data patterns", "", "", 0))",
                   R"(completion("Memory test - Main data patterns", 2))",
                   R"(status("Memory test - Main data patterns", "", "[CMemory.Memory test - MainDataPatterns] Error Code 6: Overflow", -1))"}));
  EXPECT_EQ(memory->TestResult(), TESTRES_ERROR);
  // The throw comes before the first value run, so no block is touched.
  EXPECT_TRUE(mem.tested.empty());
}

// --------------------------------------------------------------------------- manual test

TEST_F(MemoryTest, ManualTestWritesTheChosenValue) {
  Allocate(1);
  EXPECT_TRUE(memory->TestManual(0xAA, 8));
  // The manual test opens under "Testing value:", its run events carry an empty name with the
  // value in decimal (0xAA is 170), and it completes as "Testing value".
  EXPECT_EQ(events->lines, (Lines{R"(status("Testing value:", "", "", 0))", R"(status("", "Testing value: 170", "", 0))",
                                  R"(status("", "Testing value: 170", "", 0))", R"(status("", "", "", 100))",
                                  R"(completion("Testing value", 3))"}));
}

TEST_F(MemoryTest, ManualTestWithBadMemoryReportsUpToTheCapAndEndsAsError) {
  Allocate(3);
  // Block 2 has three failing bytes; the cap of 2 is passed on for each of the three blocks, so
  // only two addresses are reported while the total counts all three.
  mem.badBlocks[2] = {{0x9000, 0x9001, 0x9002}};
  EXPECT_FALSE(memory->TestManual(0x5A, 2));
  EXPECT_EQ(mem.maxErrorsAsked, (std::vector<int32_t>{2, 2, 2}));
  EXPECT_EQ(events->Starting(R"(comment("Memory error - Error at:)").size(), 2u);
  const Lines& l = events->lines;
  EXPECT_EQ(Lines(l.end() - 3, l.end()),
            (Lines{R"(status("", "", "Total Errors:  3", -1))", R"(comment("Memory error - memory allocation failed "))",
                   R"(completion("Testing value", 2))"}));
}

TEST_F(MemoryTest, ManualTestErrorPathHasItsOwnNames) {
  Allocate(1);
  bool thrown = false;
  events->onLine = [&thrown](const std::string&) {
    if (!thrown) {
      thrown = true;
      throw hvx::RuntimeError(hvx::kErrOverflow);
    }
  };
  EXPECT_FALSE(memory->TestManual(1, 8));
  // The manual error path uses its own names: completion "Testing Value" with a capital V and the
  // label "CMemory.TestingValue".
  EXPECT_EQ(events->lines, (Lines{R"(status("Testing value:", "", "", 0))", R"(completion("Testing Value", 2))",
                                  R"(status("", "", "[CMemory.TestingValue] Error Code 6: Overflow", -1))"}));
}

}  // namespace
}  // namespace hvxtest::memfakes
