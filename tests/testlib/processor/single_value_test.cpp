// The single-value tests of CProcessor: texts, library calls, the ends of a call, the shared
// 64-bit verdict, and run-time errors reaching the caller after the affinity is back.
#include <functional>

#include "runtime/error.h"
#include "tests/testlib/processor/processor_fixture.h"

namespace hvxtest::processor_tests {
namespace {

using Lines_ = std::vector<std::string>;

// One single-value call with the journal it must produce; id names the parameterized instance.
struct SingleCase {
  const char* id;
  std::string name;
  std::function<bool(CProcessor&)> call;  // on one core
  std::string kernel;                     // the fake's journal line
  std::string parameters;                 // the core's status text
};

// Every case runs on one core. Integers reach the kernel as plain decimals (0x81 as 129, 0x3FF as
// 1023), and doubles print with 17 digits in the kernel line but shorter in the status text, as
// 0.1 and 1E+20.
const SingleCase kSingleCases[] = {
    {"Registers16", "Test 16 bits registers", [](CProcessor& c) { return c.Test16BitReg(-5, 15, 1); },
     "Test16BitsRegisters(-5, 15)", "Testing value: -5"},
    {"Registers32", "Test 32 bits registers", [](CProcessor& c) { return c.Test32BitReg(123456, 3, 1); },
     "Test32BitsRegisters(123456, 3)", "Testing value: 123456"},
    {"MmxRegisters", "Test MMX registers", [](CProcessor& c) { return c.TestMMXReg(9, 0x81, 1); },
     "TestMMXRegisters(9, 129)", "Testing value: 9"},
    {"Arithmetic16", "Test 16 bits arithmetical operations",
     [](CProcessor& c) { return c.Test16BitMath(3, -4, 5, 0x3FF, 1); }, "Test16BitsMathOps(3, -4, 5, 1023)",
     "Testing values: 3 -4"},
    {"Arithmetic32", "Test 32 bits arithmetical operations",
     [](CProcessor& c) { return c.Test32BitMath(70000, 2, 9, 1, 1); }, "Test32BitsMathOps(70000, 2, 9, 1)",
     "Testing values: 70000 2"},
    {"Logic16", "Test 16 bits logical operations", [](CProcessor& c) { return c.Test16BitLogic(-5, 7, 6, 15, 1); },
     "Test16BitsLogicalOps(-5, 7, 6, 15)", "Testing values: -5 7"},
    {"Logic32", "Test 32 bits logical operations", [](CProcessor& c) { return c.Test32BitLogic(1, 2, 3, 4, 1); },
     "Test32BitsLogicalOps(1, 2, 3, 4)", "Testing values: 1 2"},
    {"MmxOperations", "Test MMX operations", [](CProcessor& c) { return c.TestMMXOperations(8, 9, 0x44, 0x7FF, 1); },
     "TestMMXOps(8, 9, 68, 2047)", "Testing values: 8 9"},
    {"Ssse3Operations", "Test SSSE3 operations", [](CProcessor& c) { return c.TestSSSE3Operations(-1, 2, 3, 1); },
     "TestSSSE3Ops(-1, 2, 3)", "Testing values: -1 2"},
    {"FloatingPoint", "Test floating point operations",
     [](CProcessor& c) { return c.TestFPUOperations(2.5, 0.1, 0x3FF, 1); }, "TestFPUOps(2.5, 0.10000000000000001, 1023)",
     "Testing values: 2.5 0.1"},
    {"FloatingPointExponent", "Test floating point operations",
     [](CProcessor& c) { return c.TestFPUOperations(1e20, -0.5, 1, 1); }, "TestFPUOps(1e+20, -0.5, 1)",
     "Testing values: 1E+20 -0.5"},
    {"Strings", "Test string operations",
     [](CProcessor& c) {
       std::string a = "ab", b = "c d";
       // TestStringOps answers with an integer; a passing call gives -1, so it is compared with -1
       // to get a bool.
       return c.TestStringOps(a, b, 0x1F, 1) == -1;
     },
     "TestStringOps(\"ab\", \"c d\", 31)", "Testing values: ab c d"},
};

// The fixture gives each instance its own CProcessor and journal.
class SingleValueTests : public ProcessorTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleValueTests, PassingAndFailingCore) {
  const SingleCase& c = GetParam();
  const std::string label = c.name + " (Core 1)";
  EXPECT_TRUE(c.call(*cpu));
  // Unlike Test, a single-value call saves the state before its first status, and the core's
  // status sits at 0 percent.
  EXPECT_EQ(Journal(), (Lines_{"GetCurrentState()", "status(" + c.name + "|||0)", "SetCore(1)",
                               "status(" + label + "|" + c.parameters + "||0)", c.kernel, "RestoreSystemAffinity(7)",
                               "status(" + c.name + "|||100)", "completion(" + c.name + "|3)"}));

  fake_cpu::reset();
  // From here every kernel answer is 0, so the one core fails.
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  EXPECT_FALSE(c.call(*cpu));
  // On failure the error reports come before the restore, whereas on success the restore precedes
  // the final 100 status.
  EXPECT_EQ(Journal(), (Lines_{"GetCurrentState()", "status(" + c.name + "|||0)", "SetCore(1)",
                               "status(" + label + "|" + c.parameters + "||0)", c.kernel,
                               "status(" + label + "||" + c.name + " error. " + c.parameters + "|-1)",
                               "completion(" + c.name + "|2)",
                               "status(" + c.name + "||[CProcessor.Test] Error Code 0: " + WrongResultText(1) + "|-1)",
                               "RestoreSystemAffinity(7)"}));
}

// The instances are named by id, for example Registers16.
INSTANTIATE_TEST_SUITE_P(Processor, SingleValueTests, ::testing::ValuesIn(kSingleCases),
                         [](const auto& info) { return std::string(info.param.id); });

TEST_F(ProcessorTest, SecondCoreFailingEndsTheCall) {
  // kernelCalls already counts the current call, so only the second call fails: core 2 of the
  // three.
  fake_cpu::control().kernel = [](const std::string&) { return fake_cpu::control().kernelCalls == 2 ? 0 : 1; };
  EXPECT_FALSE(cpu->Test16BitReg(7, 15, 3));
  const std::string n = "Test 16 bits registers";
  // Core 3 is never selected: the first failing core ends the call.
  EXPECT_EQ(Journal(), (Lines_{"GetCurrentState()", "status(" + n + "|||0)", "SetCore(1)",
                               "status(" + n + " (Core 1)|Testing value: 7||0)", "Test16BitsRegisters(7, 15)",
                               "SetCore(2)", "status(" + n + " (Core 2)|Testing value: 7||0)",
                               "Test16BitsRegisters(7, 15)",
                               "status(" + n + " (Core 2)||" + n + " error. Testing value: 7|-1)",
                               "completion(" + n + "|2)", "status(" + n + "||[CProcessor.Test] Error Code 0: " + WrongResultText(2) + "|-1)",
                               "RestoreSystemAffinity(7)"}));
  // The full error description is the same text the error status carries.
  EXPECT_EQ(cpu->GetEntireErrorDescription(), "[CProcessor.Test] Error Code 0: " + WrongResultText(2));
  EXPECT_EQ(WrongResultText(2), "core 2 gave a result other than the one expected");
}

TEST_F(ProcessorTest, NoCoresIsAPassedCall) {
  // A core count of 0 runs no core and still passes.
  EXPECT_TRUE(cpu->Test32BitMath(1, 2, 5, 1, 0));
  const std::string n = "Test 32 bits arithmetical operations";
  EXPECT_EQ(Journal(), (Lines_{"GetCurrentState()", "status(" + n + "|||0)", "RestoreSystemAffinity(7)",
                               "status(" + n + "|||100)", "completion(" + n + "|3)"}));
  std::string a = "x", b = "y";
  // A negative core count gives -1, the same answer a passing string call returns.
  EXPECT_EQ(cpu->TestStringOps(a, b, 1, -3), -1);
}

TEST_F(ProcessorTest, StringTestLeavesTheCallersStringsAlone) {
  // The first string holds non-ASCII bytes, to show they reach the kernel unchanged.
  std::string a = "h\xC3\xA9llo", b = "w";
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  // A kernel answer of 0 makes the string call return 0.
  EXPECT_EQ(cpu->TestStringOps(a, b, 0x1F, 2), 0);
  EXPECT_EQ(a, "h\xC3\xA9llo");
  EXPECT_EQ(b, "w");
  EXPECT_EQ(Lines({"TestStringOps("}), Lines_{"TestStringOps(\"h\xC3\xA9llo\", \"w\", 31)"});
}

// The single-value tests read neither flag: an aborted tester still runs them to their end.
TEST_F(ProcessorTest, SingleValueTestsIgnorePauseAndAbort) {
  cpu->PauseTest();
  cpu->AbortTest();
  // Both flags are set before the call, yet both cores still run.
  EXPECT_TRUE(cpu->TestMMXReg(1, 255, 2));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 2);
  EXPECT_EQ(Events().back(), "completion(Test MMX registers|3)");
  // No pumps: single-value calls never reach a message-pump check.
  EXPECT_EQ(pump.pumpCount(), 0);
}

TEST_F(ProcessorTest, RunTimeErrorReachesTheCallerAfterTheAffinityIsBack) {
  // Core 1 is accepted and core 2 refused.
  fake_cpu::control().setCore = [](int32_t core) { return core == 2 ? 0 : 1; };
  try {
    // A single-value call reports a refused core by throwing, not through the completion event.
    cpu->Test16BitLogic(1, 2, 6, 15, 2);
    FAIL() << "no error";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_EQ(e.description(), "Core 2 could not be selected");
  }
  // The affinity is restored before the error reaches the caller.
  EXPECT_EQ(Journal().back(), "RestoreSystemAffinity(7)");
  EXPECT_EQ(Lines({"completion("}), Lines_{});
}

TEST_F(ProcessorTest, MissingLibraryReachesTheCaller) {
  // The override points the library binding at a path that does not exist.
  hvx::NativeLibrary::overridePath("HalvexCPU", "/nonexistent/libHalvexCPU.so");
  try {
    cpu->Test16BitReg(1, 15, 1);
    FAIL() << "no error";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  // The journal stays empty: the call fails before saving the state or sending any status.
  EXPECT_TRUE(Journal().empty());
}

// --- the 64-bit single-value test ---

const std::string k64 = "Test 64 bits registers";

TEST_F(ProcessorTest, SixtyFourBitSingleValueRunsTheCheckOnceWithTheCallersValues) {
  // Value 5 and 3 are passed through to the one kernel call on core 1; core 2 asks the capability
  // pair and reuses the verdict.
  EXPECT_TRUE(cpu->Test64BitReg(5, 3, 2));
  EXPECT_EQ(Journal(), (Lines_{"GetCurrentState()", "status(" + k64 + "|||0)", "SetCore(1)",
                               "status(" + k64 + " (Core 1)|Testing value: 5||0)", "Suports64BitsRegisters()",
                               "IsWin64()", "Test64BitsRegisters(5, 3)", "SetCore(2)",
                               "status(" + k64 + " (Core 2)|Testing value: 5||0)", "Suports64BitsRegisters()",
                               "IsWin64()", "RestoreSystemAffinity(7)", "status(" + k64 + "|||100)",
                               "completion(" + k64 + "|3)"}));
  // The standard run shares the verdict.
  fake_cpu::reset();
  // reset cleared kernelCalls, so the count below covers only these two calls.
  std::vector<uint8_t> mask{1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_64BITSREGISTERS, 2, 1, mask));
  EXPECT_TRUE(cpu->Test64BitReg(6, 15, 1));
  // Neither the standard run nor the later single-value call runs the kernel again: both read the
  // verdict stored by the first call.
  EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
}

TEST_F(ProcessorTest, SixtyFourBitSingleValueAfterAFailedCheckFailsAtOnce) {
  std::vector<uint8_t> mask{1};
  // The standard run fails the check and stores a failed verdict.
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  EXPECT_FALSE(cpu->Test(TEST_CPU_64BITSREGISTERS, 1, 1, mask));
  fake_cpu::reset();
  // The single-value call fails at core 1 without a kernel call, so core 2 is never selected.
  EXPECT_FALSE(cpu->Test64BitReg(9, 15, 2));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
  EXPECT_EQ(Lines({"SetCore("}), Lines_{"SetCore(1)"});
  // The error status carries the caller's value 9.
  EXPECT_EQ(Lines({"status(" + k64 + " (Core 1)||"}),
            Lines_{"status(" + k64 + " (Core 1)||" + k64 + " error. Testing value: 9|-1)"});
}

TEST_F(ProcessorTest, SixtyFourBitSingleValueRefusedWithoutCapability) {
  // Without the 64-bit capability the call is refused on core 1.
  fake_cpu::control().supports64 = 0;
  EXPECT_FALSE(cpu->Test64BitReg(5, 15, 2));
  // The refusal is an aborted status under the core label and a completion with result 5, with the
  // restore last; core 2 never starts.
  EXPECT_EQ(Journal(),
            (Lines_{"GetCurrentState()", "status(" + k64 + "|||0)", "SetCore(1)",
                    "status(" + k64 + " (Core 1)|Testing value: 5||0)", "Suports64BitsRegisters()", "IsWin64()",
                    "status(" + k64 + " (Core 1)||" + k64 +
                        " aborted. 64 bits registers not supported by CPU or Windows 64 not available|-1)",
                    "completion(" + k64 + "|5)", "RestoreSystemAffinity(7)"}));
  // The refusal records no error: the description has an empty source and text with code 0.
  EXPECT_EQ(cpu->GetEntireErrorDescription(), "[CProcessor.] Error Code 0: ");  // nothing recorded
  fake_cpu::reset();
  // One kernel call proves that no verdict was stored by the refused call.
  EXPECT_TRUE(cpu->Test64BitReg(5, 15, 1));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 1);  // the verdict was left alone
}

}  // namespace
}  // namespace hvxtest::processor_tests
