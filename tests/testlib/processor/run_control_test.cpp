// CProcessor::Test: progress, the core walk and its mask, pause and abort through the message
// pump, the ends of a run and the affinity at each of them, and the once-per-process 64-bit
// check.
#include "tests/testlib/processor/processor_fixture.h"

namespace hvxtest::processor_tests {
namespace {

using Lines_ = std::vector<std::string>;
const std::string k16 = "Test 16 bits registers";

// --- progress ---

TEST_F(ProcessorTest, ProgressSkipsUnselectedCores) {
  // Four cores with only index 2 selected, so core 3 runs and cores 1, 2 and 4 are skipped but
  // still counted in the progress.
  std::vector<uint8_t> mask{0, 0, 1, 0};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 100, 4, mask));
  const auto percents = CorePercents();
  ASSERT_EQ(percents.size(), 100u);
  // Traced: the first pass is (2 × 100 + 1) × 100 / (4 × 100) = 50.25, and the last is (2 × 100 +
  // 100) × 100 / 400 = 75.
  EXPECT_EQ(percents.front(), 50);  // 50.25
  EXPECT_EQ(percents.back(), 75);
  // The library is called with 1-based core numbers: mask index 2 becomes SetCore(3).
  EXPECT_EQ(Lines({"SetCore("}), Lines_{"SetCore(3)"});
}

TEST_F(ProcessorTest, ProgressRoundsHalvesToEven) {
  std::vector<uint8_t> mask{1, 1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 4, 2, mask));
  // Each pass adds 12.5 percent; 12.5, 37.5, 62.5 and 87.5 round to the even neighbour, giving 12,
  // 38, 62 and 88.
  EXPECT_EQ(CorePercents(), (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

// Core 21476 of 43000 at 1000 passes: (i × passes + p) × 100 leaves 32 bits.
TEST_F(ProcessorTest, ProgressOfLargeProductsIsStillTrue) {
  std::vector<uint8_t> mask(43000, 0);
  // Index 21475 is core 21476, so a pass computes (21475 × 1000 + p) × 100, which reaches
  // 2147600000 at p = 1000, above the largest signed 32-bit value.
  mask[21475] = 1;
  EXPECT_TRUE(cpu->Test(TEST_CPU_32BITSREGISTERS, 1000, 43000, mask));
  const auto percents = CorePercents();
  ASSERT_EQ(percents.size(), 1000u);
  // Over 43000000 total passes, the first pass gives 49.94 and the last 49.94 as well, and both
  // round to 50.
  for (int percent : percents) EXPECT_EQ(percent, 50);
  EXPECT_EQ(Lines({"SetCore("}), Lines_{"SetCore(21476)"});
  EXPECT_EQ(Events().back(), "completion(Test 32 bits registers|3)");
}

// --- the core walk ---

TEST_F(ProcessorTest, NoCoresStillPutsTheAffinityBack) {
  std::vector<uint8_t> mask;
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 10, 0, mask));
  // With no cores there is no SetCore, yet the state is still saved and restored between the start
  // status and the final 100 status.
  EXPECT_EQ(Journal(), (Lines_{"status(" + k16 + "|||0)", "GetCurrentState()", "RestoreSystemAffinity(7)",
                               "status(|||100)", "completion(" + k16 + "|3)"}));
}

TEST_F(ProcessorTest, OnlyMaskBytesEqualToOneSelectACore) {
  // Bytes 2 and 255 are non-zero but do not select a core; only the byte equal to 1 does.
  std::vector<uint8_t> mask{2, 0, 1, 255};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 1, 4, mask));
  EXPECT_EQ(Lines({"SetCore("}), Lines_{"SetCore(3)"});
}

TEST_F(ProcessorTest, MaskShorterThanTheCoreCountTakesTheErrorEnd) {
  std::vector<uint8_t> mask{1, 1};
  // The run asks for three cores but the mask has two entries: cores 1 and 2 run, and the third
  // lookup raises error 9.
  EXPECT_FALSE(cpu->Test(TEST_CPU_16BITSREGISTERS, 1, 3, mask));
  EXPECT_EQ(Lines({"SetCore("}), (Lines_{"SetCore(1)", "SetCore(2)"}));
  const Lines_ tail(Journal().end() - 3, Journal().end());
  // On the error path the completion (result 2) comes before the error status, and the affinity is
  // restored last of all.
  EXPECT_EQ(tail, (Lines_{"completion(" + k16 + "|2)", "status(||[CProcessor.Test] Error Code 9: Subscript out of range|-1)",
                          "RestoreSystemAffinity(7)"}));
}

// Zero passes: an empty test that passed, for the pair kinds too.
TEST_F(ProcessorTest, ZeroPassesIsAnEmptyPassedTest) {
  for (int32_t kind : {TEST_CPU_16BITSREGISTERS, TEST_CPU_32BITSARITHOPS, TEST_CPU_FLOATOPS, TEST_CPU_STRINGOPS}) {
    // reset clears the journal and kernelCalls for each kind, so every pass of the loop checks
    // only its own run.
    fake_cpu::reset();
    std::vector<uint8_t> mask{1, 1};
    EXPECT_TRUE(cpu->Test(kind, 0, 2, mask)) << kind;
    EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
    // Each selected core is still pinned even though it runs no pass.
    EXPECT_EQ(Lines({"SetCore(", "Restore"}), (Lines_{"SetCore(1)", "SetCore(2)", "RestoreSystemAffinity(7)"}));
    const auto events = Events();
    // The three events are the start status, the final 100 status and the completion, in that
    // order.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "status(|||100)");
    EXPECT_EQ(events[2].substr(events[2].size() - 3), "|3)") << events[2];
    EXPECT_NE(events[2], "completion(|3)");  // the kind keeps its name
  }
}

// A type that is not one standard flag: no name, no status per pass, no kernel, but the passes
// still reach their checks.
TEST_F(ProcessorTest, TypeThatIsNoStandardFlagRunsEmptyPasses) {
  std::vector<uint8_t> mask{1};
  // The manual flag is passed as the type of a standard run.
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS_MANUAL, 200, 1, mask));
  // Two pumps for 200 passes show a message-pump check on every hundredth pass; the empty name
  // leaves the statuses and the completion unlabeled.
  EXPECT_EQ(Journal(), (Lines_{"status(|||0)", "GetCurrentState()", "SetCore(1)", "pump", "pump",
                               "RestoreSystemAffinity(7)", "status(|||100)", "completion(|3)"}));
}

// --- pause and abort ---

TEST_F(ProcessorTest, AbortStopsTheRunAtTheNextHundredthPassAndNoLaterCoreStarts) {
  // The first pump is the check after pass 100, so the abort lands there.
  pump.at(1, [&] { cpu->AbortTest(); });
  std::vector<uint8_t> mask{1, 0, 1, 1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 300, 4, mask));
  // Test still returns true: an abort ends the run with result 5, not with the error path.
  EXPECT_EQ(fake_cpu::control().kernelCalls, 100);  // 100 on core 1; cores 3 and 4 never start
  EXPECT_EQ(pump.pumpCount(), 1);
  EXPECT_EQ(Lines({"SetCore(", "Restore"}), (Lines_{"SetCore(1)", "RestoreSystemAffinity(7)"}));
  const Lines_ tail(Journal().end() - 3, Journal().end());
  EXPECT_EQ(tail, (Lines_{"RestoreSystemAffinity(7)", "status(|||100)", "completion(" + k16 + "|5)"}));
}

TEST_F(ProcessorTest, AbortStaysForLaterRunsOfTheSameTester) {
  // The abort flag is set before the run and is not cleared by it, so this run stops at its first
  // check.
  cpu->AbortTest();
  std::vector<uint8_t> mask{1, 1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_MMXOPS, 500, 2, mask));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
  // No kernel calls, yet the run completes with result 5 under the kind's name.
  EXPECT_EQ(Events().back(), "completion(Test MMX operations|5)");
}

TEST_F(ProcessorTest, PauseHoldsTheRunInTheEventLoopUntilResumed) {
  // Pump 1 is the check after pass 100; pumps 2 to 4 are the waits of the pause, and pump 4 brings
  // the resume.
  pump.at(1, [&] { cpu->PauseTest(); });
  pump.at(4, [&] { cpu->ResumeTest(); });
  std::vector<uint8_t> mask{1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 200, 1, mask));
  // Pass 100, then the pump that brings the pause, the waits until the resume, then pass 101.
  const auto& j = Journal();
  // Finds the first pump; the run has at least one, since 200 passes reach a check at pass 100.
  size_t firstPump = 0;
  while (j[firstPump] != "pump") ++firstPump;
  EXPECT_EQ(fake_cpu::control().kernelCalls, 200);
  // The four pumps come back to back: no pass runs while the tester is paused.
  EXPECT_EQ(Lines_(j.begin() + firstPump, j.begin() + firstPump + 4), Lines_(4, "pump"));
  EXPECT_EQ(j[firstPump + 4].rfind("status(" + k16 + " (Core 1)|", 0), 0u);
  // Pass 101 of 200 is 50.5 percent, which rounds to even and gives 50.
  EXPECT_EQ(j[firstPump + 4].substr(j[firstPump + 4].size() - 4), "|50)");  // pass 101 of 200
  // Three waits: pumps 2, 3 and 4; the pump that brought the pause is not counted as a wait.
  EXPECT_EQ(pump.waits(), (std::vector<int32_t>{50, 50, 50}));
  EXPECT_EQ(Events().back(), "completion(" + k16 + "|3)");
}

TEST_F(ProcessorTest, AbortEndsAPause) {
  pump.at(1, [&] { cpu->PauseTest(); });
  // Pump 3 is the second wait of the pause begun in pump 1, so the run never gets past pass 100.
  pump.at(3, [&] { cpu->AbortTest(); });
  std::vector<uint8_t> mask{1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 1000, 1, mask));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 100);
  EXPECT_EQ(pump.pumpCount(), 3);
  EXPECT_EQ(Events().back(), "completion(" + k16 + "|5)");
}

TEST_F(ProcessorTest, PauseRequestedBeforeTheRunHoldsItAtTheFirstCheck) {
  cpu->PauseTest();
  // The check's own pump comes first and then the pause waits begin, so a resume in pump 2 leaves
  // exactly one wait.
  pump.at(2, [&] { cpu->ResumeTest(); });
  std::vector<uint8_t> mask{1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_16BITSREGISTERS, 100, 1, mask));
  EXPECT_EQ(pump.waits().size(), 1u);
  // The test expects the tester's result to read not started after this run.
  EXPECT_EQ(cpu->TestResult(), TESTRES_NOTSTARTED);
}

// With CreateLog the run keeps a fresh log of its pauses, resumes and abort.
class LoggedProcessor : public CProcessor {
 public:
  using TesterContract::TestLog;
};

TEST_F(ProcessorTest, CreateLogRecordsPauseResumeAndAbort) {
  // LoggedProcessor only makes TestLog reachable; it runs the same code as CProcessor.
  auto logged = std::make_shared<LoggedProcessor>();
  logged->setEventSink(sink);
  logged->CreateLog(true);
  // Pump 1 is the check at pass 100, and pump 2, the first wait, brings the resume.
  pump.at(1, [&] { logged->PauseTest(); });
  pump.at(2, [&] { logged->ResumeTest(); });
  pump.at(3, [&] { logged->PauseTest(); });  // the check at pass 200
  pump.at(4, [&] { logged->AbortTest(); });  // while paused
  std::vector<uint8_t> mask{1};
  EXPECT_TRUE(logged->Test(TEST_CPU_16BITSREGISTERS, 500, 1, mask));
  ASSERT_NE(logged->TestLog(), nullptr);
  std::vector<std::string> kinds;
  // Each log message is cut at " at ", leaving only its kind for the comparison.
  for (const auto& line : *logged->TestLog()->Messages()) kinds.push_back(line.substr(0, line.find(" at ")));
  EXPECT_EQ(kinds, (Lines_{"Test paused", "Test resumed", "Test paused", "Test ended"}));
  EXPECT_EQ(logged->TestLog()->result(), TESTRES_ABORTED);
  // The abort lands while paused after pass 200, so exactly 200 kernels ran.
  EXPECT_EQ(fake_cpu::control().kernelCalls, 200);

  // Without CreateLog a run keeps no log.
  logged->CreateLog(false);
  // The result is not checked; only the missing log matters here.
  logged->Test(TEST_CPU_16BITSREGISTERS, 1, 1, mask);
  EXPECT_EQ(logged->TestLog(), nullptr);
}

// --- pinning and its refusals ---

TEST_F(ProcessorTest, RefusedCoreIsAnErrorNotARunOnAnotherCore) {
  // Core 1 is accepted and core 2 refused.
  fake_cpu::control().setCore = [](int32_t core) { return core == 2 ? 0 : 1; };
  std::vector<uint8_t> mask{1, 1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_16BITSREGISTERS, 3, 2, mask));
  // All three passes of core 1 run before the refusal.
  EXPECT_EQ(fake_cpu::control().kernelCalls, 3);
  EXPECT_EQ(Lines({"status(Test 16 bits registers (Core 2)"}), Lines_{});
  const Lines_ tail(Journal().end() - 4, Journal().end());
  // The refused core opens no pass: its SetCore is followed directly by the completion (result 2),
  // the error 5 status and the restore.
  EXPECT_EQ(tail, (Lines_{"SetCore(2)", "completion(" + k16 + "|2)",
                          "status(||[CProcessor.Test] Error Code 5: Core 2 could not be selected|-1)",
                          "RestoreSystemAffinity(7)"}));
}

TEST_F(ProcessorTest, NoSavedStateMeansNoPin) {
  // A saved-state handle of 0 counts as not saved.
  fake_cpu::control().stateHandle = 0;
  std::vector<uint8_t> mask{1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_16BITSREGISTERS, 3, 1, mask));
  // Without a saved state neither SetCore nor RestoreSystemAffinity is called.
  EXPECT_EQ(Lines({"SetCore(", "Restore"}), Lines_{});
  EXPECT_EQ(Events().back(),
            "status(||[CProcessor.Test] Error Code 5: The processor affinity could not be saved; no core is pinned|-1)");
}

TEST_F(ProcessorTest, RefusedRestoreIsReported) {
  // The run itself passes, but a failed restore turns the completion into result 2 and adds an
  // error 5 status.
  fake_cpu::control().restoreResult = 0;
  std::vector<uint8_t> mask{1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_16BITSREGISTERS, 3, 1, mask));
  EXPECT_EQ(Lines({"completion("}), Lines_{"completion(" + k16 + "|2)"});
  EXPECT_EQ(Lines({"status(||"}),
            Lines_{"status(||[CProcessor.Test] Error Code 5: The processor affinity could not be restored|-1)"});
}

TEST_F(ProcessorTest, MissingLibraryTakesTheErrorEnd) {
  // The override points the library binding at a path that does not exist, so loading fails.
  hvx::NativeLibrary::overridePath("HalvexCPU", "/nonexistent/libHalvexCPU.so");
  std::vector<uint8_t> mask{1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_FLOATOPS, 3, 1, mask));
  // The load fails before any library call, so not even GetCurrentState is journaled; the error is
  // number 53.
  EXPECT_EQ(Journal(), (Lines_{"status(Test floating point operations|||0)", "completion(Test floating point operations|2)",
                               "status(||[CProcessor.Test] Error Code 53: File not found: HalvexCPU|-1)"}));
}

// --- the 64-bit kind ---

const std::string k64 = "Test 64 bits registers";

TEST_F(ProcessorTest, SixtyFourBitCheckRunsOnceAndShowsTheSquare) {
  // Two cores with two passes each, so each pass adds 25 percent.
  std::vector<uint8_t> mask{1, 1};
  EXPECT_TRUE(cpu->Test(TEST_CPU_64BITSREGISTERS, 2, 2, mask));
  // The capability pair is asked on every pass, but the kernel runs only once, on the first pass
  // of core 1, with value 0 and 15.
  EXPECT_EQ(Journal(),
            (Lines_{"status(" + k64 + "|||0)", "GetCurrentState()", "SetCore(1)", "Suports64BitsRegisters()", "IsWin64()",
                    "status(" + k64 + " (Core 1)|Testing value: 0||25)", "Test64BitsRegisters(0, 15)",
                    "Suports64BitsRegisters()", "IsWin64()", "status(" + k64 + " (Core 1)|Testing value: 1||50)",
                    "SetCore(2)", "Suports64BitsRegisters()", "IsWin64()",
                    "status(" + k64 + " (Core 2)|Testing value: 0||75)", "Suports64BitsRegisters()", "IsWin64()",
                    "status(" + k64 + " (Core 2)|Testing value: 1||100)", "RestoreSystemAffinity(7)",
                    "status(|||100)", "completion(" + k64 + "|3)"}));

  // Another tester, another run: the verdict is reused.
  fake_cpu::reset();
  // A fresh tester: the verdict belongs to the process, not to the CProcessor.
  auto other = std::make_shared<CProcessor>();
  other->setEventSink(sink);
  EXPECT_TRUE(other->Test(TEST_CPU_64BITSREGISTERS, 3, 2, mask));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
}

TEST_F(ProcessorTest, FailedSixtyFourBitVerdictFailsLaterRunsWithoutTheKernel) {
  // Every kernel answer is 0, so the 64-bit check fails.
  fake_cpu::control().kernel = [](const std::string&) { return 0; };
  std::vector<uint8_t> mask{1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_64BITSREGISTERS, 5, 1, mask));
  // reset also clears the journal, so the lines checked below all come from the second run.
  fake_cpu::reset();
  EXPECT_FALSE(cpu->Test(TEST_CPU_64BITSREGISTERS, 5, 1, mask));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 0);
  // The second run fails at its first pass (1 of 5, so 20 percent) with the stored verdict and
  // emits the error status and comment without calling the kernel.
  EXPECT_EQ(Lines({"status(" + k64 + " (Core 1)|", "comment("}),
            (Lines_{"status(" + k64 + " (Core 1)|Testing value: 0||20)",
                    "status(" + k64 + " (Core 1)||" + k64 + " error. Testing value: 0|-1)",
                    "comment(" + k64 + " (Core 1) error. Testing value: 0)"}));
}

TEST_F(ProcessorTest, MissingSixtyFourBitCapabilityTakesTheCapabilityEnd) {
  fake_cpu::control().isWin64 = 0x10000;  // read as a 16-bit integer: 0
  std::vector<uint8_t> mask{1, 1};
  EXPECT_FALSE(cpu->Test(TEST_CPU_64BITSREGISTERS, 2, 2, mask));
  const std::string label = k64 + " (Core 1)";
  // The missing capability ends the run before any status on the core: a comment under the core
  // label, a completion with result 5 under that label, then the restore; no second core is
  // selected.
  EXPECT_EQ(Journal(), (Lines_{"status(" + k64 + "|||0)", "GetCurrentState()", "SetCore(1)",
                               "Suports64BitsRegisters()", "IsWin64()",
                               "comment(" + label +
                                   "  aborted. 64 bits registers not supported by CPU or Windows 64 not available)",
                               "completion(" + label + "|5)", "RestoreSystemAffinity(7)"}));
  // The verdict was left alone: a run with the capability still makes the check.
  fake_cpu::reset();
  EXPECT_TRUE(cpu->Test(TEST_CPU_64BITSREGISTERS, 1, 1, mask));
  // One kernel call proves that the first run stored no verdict.
  EXPECT_EQ(fake_cpu::control().kernelCalls, 1);
}

}  // namespace
}  // namespace hvxtest::processor_tests
