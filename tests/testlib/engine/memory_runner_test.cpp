// The memory runner: one allocation per run, the "Allocated memory" status, one pattern
// method per flag, and the manual one-value test.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

// Rows of RunnerCase from runner_table.h. Each row queues tests through its lambda and lists the
// CMemory journal lines and the message boxes it expects.
class MemoryRunner : public RunnerTable {};
TEST_P(MemoryRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Pattern methods always run in one fixed order, whatever the flag value. Flag 5 selects
// MainDataPatternsTest and WalkingZerosTest, while 0xFF runs all eight, each followed by a pump
// and an overall line. Allocation happens once, before the first pattern, with the queued percent,
// and FreeAllocatedMem4Test closes the run. The manual byte is journalled in decimal, so 0xAA
// shows as 170.
INSTANTIATE_TEST_SUITE_P(
    Engine, MemoryRunner,
    ::testing::Values(
        RunnerCase{"OnePattern", [](EngineTest& t) { t.engine->AddMemoryTest(0, TEST_MEMORY_WALKINGZERO, 95); },
                   "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(95)", "CMemory.WalkingZerosTest()", "pump", "overall(100)",
                    "CMemory.FreeAllocatedMem4Test()"},
                   {}},
        RunnerCase{"TwoPatternsInFlagOrder", [](EngineTest& t) { t.engine->AddMemoryTest(0, 5, 50); }, "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(50)", "CMemory.MainDataPatternsTest()", "pump", "overall(100)",
                    "CMemory.WalkingZerosTest()", "pump", "overall(100)", "CMemory.FreeAllocatedMem4Test()"},
                   {}},
        RunnerCase{"EveryPattern", [](EngineTest& t) { t.engine->AddMemoryTest(0, 0xFF, 50); }, "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(50)", "CMemory.MainDataPatternsTest()", "pump", "overall(100)",
                    "CMemory.WalkingOnesTest()", "pump", "overall(100)", "CMemory.WalkingZerosTest()", "pump",
                    "overall(100)", "CMemory.MovingInversionTest()", "pump", "overall(100)", "CMemory.Flood0Test()",
                    "pump", "overall(100)", "CMemory.Flood1Test()", "pump", "overall(100)", "CMemory.CheckboardTest()",
                    "pump", "overall(100)", "CMemory.InverseCheckboardTest()", "pump", "overall(100)",
                    "CMemory.FreeAllocatedMem4Test()"},
                   {}},
        RunnerCase{"ManualValue", [](EngineTest& t) { t.engine->AddMemoryManualTest(50, 0xAA, 8); }, "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(50)", "CMemory.TestManual(170, 8)",
                    "CMemory.FreeAllocatedMem4Test()"},
                   {}},
        RunnerCase{"OneAllocationForTheRun",
                   [](EngineTest& t) {
                     // The two tests share one allocation made with the first test's 50, so the
                     // second test's 95 is never passed. Overall reads 50 after the first test and
                     // 100 after the second.
                     t.engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
                     t.engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 95);
                   },
                   "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(50)", "CMemory.Flood0Test()", "pump", "overall(50)", "pump",
                    "CMemory.Flood1Test()", "pump", "overall(100)", "CMemory.FreeAllocatedMem4Test()"},
                   {}},
        RunnerCase{"ManualFlagWithoutByteValue",
                   [](EngineTest& t) { t.engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1 | 0x4000, 50); }, "CMemory",
                   {"pump", "CMemory.AllocateMem4Test(50)", "CMemory.Flood1Test()", "pump", "overall(100)",
                    "CMemory.FreeAllocatedMem4Test()"},
                   {"Halvex: [frmTest.TestMemory] Error: 5 - Invalid procedure call or argument"}},
        RunnerCase{"RefusedAllocation",
                   [](EngineTest& t) {
                     // With allocation refused, no pattern runs and no overall line appears. The
                     // memory is still freed, and a single box reports the tester's error.
                     t.memoryAllocates = false;
                     t.engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 0);
                   },
                   "CMemory", {"pump", "CMemory.AllocateMem4Test(0)", "CMemory.FreeAllocatedMem4Test()"},
                   {"Halvex: [CMemory.AllocateMem4Test] Error Code 0: "}}),
    CaseName);

// Only status lines. The memory runner sends its allocation status once per run, with percent 0.
std::vector<std::string> StatusEvents(const Journal& journal) { return journal.starting("status("); }

// Reported once for two tests, in rounded megabytes: 10000 × 64000 = 640000000 bytes, and
// 640000000 / 1048576 ≈ 610.35, shown as 610.
TEST_F(EngineTest, AllocationIsReportedOnceInMegabytesBlocksAndBytes) {
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
  engine->ExecuteTests();
  EXPECT_EQ(StatusEvents(journal),
            std::vector<std::string>{R"x(status("", "", "Allocated memory: 610 MB (10000 blocks of 64000 bytes)", 0))x"});
}

// 100000 blocks of 64000 bytes are 6.4e9 bytes: more than 32 bits hold.
TEST_F(EngineTest, AllocatedMegabytesDoNotOverflowOnALargeAllocation) {
  // 6400000000 / 1048576 ≈ 6103.52, which is shown rounded as 6104, and no error box appears.
  memoryBlocks = 100000;
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->ExecuteTests();
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_EQ(StatusEvents(journal), std::vector<std::string>{
                                       R"x(status("", "", "Allocated memory: 6104 MB (100000 blocks of 64000 bytes)", 0))x"});
}

// A single refused allocation fails all three memory tests, the manual one included. Allocation is
// tried once, no status is sent, and the one box comes from the refusal.
TEST_F(EngineTest, RefusedAllocationRaisesNoStatusAndFailsEveryMemoryTestOfTheRun) {
  memoryAllocates = false;
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 0);
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
  engine->AddMemoryManualTest(50, 1, 8);
  engine->ExecuteTests();
  EXPECT_TRUE(StatusEvents(journal).empty());
  EXPECT_EQ(TesterCalls("CMemory"),
            (std::vector<std::string>{"CMemory.AllocateMem4Test(0)", "CMemory.FreeAllocatedMem4Test()"}));
  for (int i : {1, 2, 3}) EXPECT_EQ(Queued(i)->result(), TESTRES_ERROR);
  EXPECT_EQ(ui.messageBoxes().size(), 1u);
}

TEST_F(EngineTest, MemoryTestsAfterAFirstTestThatNeverAllocatedEndAsError) {
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  // Without MEMPERCENT the runner has no allocation size and raises error 5 before allocating. The
  // only tester call is therefore the final free, and the following memory test also ends as
  // error.
  engine->Tests()->ItemByIdx(1)->Parameters()->Remove(Variant(std::string("MEMPERCENT")));
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
  engine->ExecuteTests();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Halvex: [frmTest.TestMemory] Error: 5 - Invalid procedure call or argument"});
  EXPECT_EQ(TesterCalls("CMemory"), std::vector<std::string>{"CMemory.FreeAllocatedMem4Test()"});
  EXPECT_EQ(Queued(2)->result(), TESTRES_ERROR);
}

// A pattern test that finds bad memory reports it and raises no completion of its own.
TEST_F(EngineTest, MemoryTestThatFoundErrorsEndsAsError) {
  engine->AddMemoryTest(0, TEST_MEMORY_CHECKBOARD, 50);
  // The script adds a comment during CheckboardTest instead of completing. The single completion
  // the client sees, with code 2, comes from the engine, and the stored result is error.
  memoryScript = [](const std::string& call, FakeTester<IMemory>& t) {
    if (call == "CMemory.CheckboardTest()") t.Comment("Memory error - memory allocation failed ");
  };
  engine->ExecuteTests();
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(journal.starting("completion("),
            std::vector<std::string>{R"(completion("Memory Test - Checkboard", 2))"});
}

// Several patterns in one queued test: a pattern that failed keeps the test failed even when a
// later pattern passes.
TEST_F(EngineTest, LaterPassingPatternDoesNotHideAnEarlierFailure) {
  // WalkingOnesTest completes with error and WalkingZerosTest with OK. Both completions reach the
  // client, yet the queued test keeps the error.
  engine->AddMemoryTest(0, TEST_MEMORY_WALKINGONE | TEST_MEMORY_WALKINGZERO, 50);
  memoryScript = [](const std::string& call, FakeTester<IMemory>& t) {
    if (call == "CMemory.WalkingOnesTest()") t.Complete("Memory Test - Walking ones", TESTRES_ERROR);
    if (call == "CMemory.WalkingZerosTest()") t.Complete("Memory Test - Walking zeros", TESTRES_OK);
  };
  engine->ExecuteTests();
  EXPECT_EQ(journal.starting("completion(").size(), 2u);
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
}

}  // namespace
}  // namespace hvxtest::fakes
