// The processor runner: which CProcessor calls a queued processor test makes, with what.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

class CpuRunner : public RunnerTable {};
TEST_P(CpuRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Queues a manual processor test with the trailing arguments 3, 2 and 4, so the expected lines
// show which ones each call receives. Single-value calls such as Test16BitReg(5, 3, 4) take the
// first value with the first and last of the three. TestStringOps, TestFPUOperations and
// TestSSSE3Operations drop the 3, and the math, logic and MMX operation calls keep all three.
void Manual(EngineTest& t, int32_t code, Variant v1 = Variant(int32_t{5}), Variant v2 = Variant(int32_t{7})) {
  t.engine->AddCPUManualTest(code, v1, v2, 3, 2, 4);
}

// The journal expected from EveryManualFlagInItsOrder: after the two pumps, one call per set flag
// in this order, with 5 and 7 as the values and TestStringOps receiving them as quoted text.
const std::vector<std::string> kManualAllInOrder{
    "pump",
    "pump",
    "CProcessor.Test16BitReg(5, 3, 4)",
    "CProcessor.Test32BitReg(5, 3, 4)",
    "CProcessor.Test64BitReg(5, 3, 4)",
    "CProcessor.Test16BitMath(5, 7, 3, 2, 4)",
    "CProcessor.Test32BitMath(5, 7, 3, 2, 4)",
    R"(CProcessor.TestStringOps("5", "7", 2, 4))",
    "CProcessor.Test16BitLogic(5, 7, 3, 2, 4)",
    "CProcessor.Test32BitLogic(5, 7, 3, 2, 4)",
    "CProcessor.TestFPUOperations(5, 7, 2, 4)",
    "CProcessor.TestMMXReg(5, 3, 4)",
    "CProcessor.TestMMXOperations(5, 7, 3, 2, 4)",
    "CProcessor.TestSSSE3Operations(5, 7, 2, 4)",
};

// Each case gives a name, a setup that queues tests on the fixture's engine, the tester whose
// calls are compared, the expected lines and the expected error texts. For a standard test the
// runner calls Test once per set flag, lowest bit first, passing that bit alone, each followed by
// overall(100) and a pump; code 3 gives Test(1, ...) and then Test(2, ...).
INSTANTIATE_TEST_SUITE_P(
    Engine, CpuRunner,
    ::testing::Values(
        RunnerCase{"OneStandardFlag",
                   [](EngineTest& t) { t.engine->AddCPUTest(0, TEST_CPU_32BITSLOGICALOPS, 100000, 2, {1, 0}); },
                   "CProcessor",
                   {"pump", "pump", "CProcessor.Test(64, 100000, 2, [1,0])", "overall(100)", "pump"},
                   {}},
        RunnerCase{"TwoStandardFlagsInOrder",
                   [](EngineTest& t) { t.engine->AddCPUTest(0, 3, 10, 1, {1}); },
                   "CProcessor",
                   {"pump", "pump", "CProcessor.Test(1, 10, 1, [1])", "overall(100)", "pump",
                    "CProcessor.Test(2, 10, 1, [1])", "overall(100)", "pump"},
                   {}},
        RunnerCase{"SixtyFourBitAndSsse3Standard",
                   [](EngineTest& t) {
                     // The two flags arrive as 1048576 and 4194304, each in its own Test call, the
                     // smaller first.
                     t.engine->AddCPUTest(0, TEST_CPU_64BITSREGISTERS | TEST_CPU_SSSE3OPS, 1, 2, {1, 1});
                   },
                   "CProcessor",
                   {"pump", "pump", "CProcessor.Test(1048576, 1, 2, [1,1])", "overall(100)", "pump",
                    "CProcessor.Test(4194304, 1, 2, [1,1])", "overall(100)", "pump"},
                   {}},
        RunnerCase{"CodeZeroRunsNothing", [](EngineTest& t) { t.engine->AddCPUTest(0, 0, 1, 1, {1}); },
                   "CProcessor", {"pump", "pump"}, {}},
        RunnerCase{"ManualSsse3", [](EngineTest& t) { Manual(t, TEST_CPU_SSSE3OPS_MANUAL); }, "CProcessor",
                   {"pump", "pump", "CProcessor.TestSSSE3Operations(5, 7, 2, 4)"}, {}},
        RunnerCase{"ManualMmxOperations", [](EngineTest& t) { Manual(t, TEST_CPU_MMXOPS_MANUAL); }, "CProcessor",
                   {"pump", "pump", "CProcessor.TestMMXOperations(5, 7, 3, 2, 4)"}, {}},
        RunnerCase{"Manual64BitIsTheNextBit", [](EngineTest& t) { Manual(t, 0x200000); }, "CProcessor",
                   {"pump", "pump", "CProcessor.Test64BitReg(5, 3, 4)"}, {}},
        RunnerCase{"EveryManualFlagInItsOrder", [](EngineTest& t) { Manual(t, 0xFFFC00 & ~0x500000); }, "CProcessor",
                   kManualAllInOrder, {}},
        RunnerCase{"ManualTextNumber",
                   [](EngineTest& t) { Manual(t, TEST_CPU_16BITSREGISTERS_MANUAL, Variant(std::string("12"))); },
                   "CProcessor", {"pump", "pump", "CProcessor.Test16BitReg(12, 3, 4)"}, {}},
        RunnerCase{"ManualHalfRoundsToEven",
                   [](EngineTest& t) { Manual(t, TEST_CPU_16BITSREGISTERS_MANUAL, Variant(2.5)); }, "CProcessor",
                   {"pump", "pump", "CProcessor.Test16BitReg(2, 3, 4)"}, {}},
        RunnerCase{"ManualStringsAsText",
                   [](EngineTest& t) {
                     // Text values reach TestStringOps as text and are quoted in the journal,
                     // whereas in ManualTextNumber the text "12" is converted to the integer 12.
                     Manual(t, TEST_CPU_STRINGOPS_MANUAL, Variant(std::string("ab")), Variant(std::string("cd")));
                   },
                   "CProcessor", {"pump", "pump", R"(CProcessor.TestStringOps("ab", "cd", 2, 4))"}, {}},
        RunnerCase{"ManualCoreZero",
                   [](EngineTest& t) {
                     // Zero core and trailing arguments are passed through as they are, and an
                     // empty second Variant causes no error for a single-value register test.
                     t.engine->AddCPUManualTest(TEST_CPU_16BITSREGISTERS_MANUAL, Variant(int32_t{1}), Variant(), 0, 0, 0);
                   },
                   "CProcessor", {"pump", "pump", "CProcessor.Test16BitReg(1, 0, 0)"}, {}},
        // Errors end the runner: the remaining flags are skipped and the next test runs.
        RunnerCase{"ManualTextThatIsNoNumber",
                   [](EngineTest& t) {
                     // "twelve" cannot become an integer, so the runner stops with error 13 before
                     // either register call. The journal then holds four pumps before the next
                     // test's Test(128, ...).
                     Manual(t, TEST_CPU_16BITSREGISTERS_MANUAL | TEST_CPU_32BITSREGISTERS_MANUAL,
                            Variant(std::string("twelve")));
                     // Queued after the failing manual test to show that the engine still moves on
                     // to it.
                     t.engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
                   },
                   "CProcessor",
                   {"pump", "pump", "pump", "pump", "CProcessor.Test(128, 1, 1, [1])", "overall(100)", "pump"},
                   {"Halvex: [frmTest.TestCPU] Error: 13 - Type mismatch"}},
        RunnerCase{"StandardFlagWithoutPassCount", [](EngineTest& t) { Manual(t, TEST_CPU_FLOATOPS); }, "CProcessor",
                   {"pump", "pump"}, {"Halvex: [frmTest.TestCPU] Error: 5 - Invalid procedure call or argument"}},
        RunnerCase{"SingleValueTestLetsAnErrorThrough",
                   [](EngineTest& t) {
                     // With both register flags set, the error thrown at Test16BitReg ends the
                     // runner, so Test32BitReg never appears.
                     Manual(t, TEST_CPU_16BITSREGISTERS_MANUAL | TEST_CPU_32BITSREGISTERS_MANUAL);
                     t.cpuScript = [](const std::string& call, FakeTester<IProcessor>&) {
                       // rfind at position 0 is a starts-with test, so only calls to Test16BitReg
                       // throw.
                       if (call.rfind("CProcessor.Test16BitReg", 0) == 0)
                         throw hvx::RuntimeError(453, "Can't find DLL entry point HVX_CPUTest16BitsRegisters in HalvexCPU");
                     };
                   },
                   "CProcessor", {"pump", "pump", "CProcessor.Test16BitReg(5, 3, 4)"},
                   {"Halvex: [frmTest.TestCPU] Error: 453 - Can't find DLL entry point HVX_CPUTest16BitsRegisters in "
                    "HalvexCPU"}}),
    CaseName);

// A manual test carrying only a standard flag still creates the processor tester, but it ends with
// TESTRES_ERROR before any tester method is called.
TEST_F(EngineTest, ProcessorTesterIsMadeBeforeTheParametersAreRead) {
  engine->AddCPUManualTest(TEST_CPU_FLOATOPS, Variant(), Variant(), 0, 0, 1);
  engine->ExecuteTests();
  EXPECT_EQ(processors.size(), 1u);
  EXPECT_TRUE(TesterCalls("CProcessor").empty());
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
}

TEST_F(EngineTest, ProcessorVerdictBecomesTheTestsResult) {
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  // The result the tester passes to Complete is the one stored for the queued test.
  cpuScript = [](const std::string&, FakeTester<IProcessor>& t) { t.Complete("Test floating point operations", TESTRES_ABORTED); };
  engine->ExecuteTests();
  EXPECT_EQ(Queued(1)->result(), TESTRES_ABORTED);
}

}  // namespace
}  // namespace hvxtest::fakes
