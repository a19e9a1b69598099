// Running the queue: order, dates, pause / resume / abort, overall progress, the end of a
// run, and the engine's own failures.
#include <gtest/gtest.h>

#include "testlib/engine/show_message.h"
#include "tests/testlib/engine/engine_fixture.h"

namespace hvxtest::fakes {
namespace {

using Lines = std::vector<std::string>;

// Dates the engine stamps during a run are compared with this value; every started or ended test
// below is expected to carry it exactly.
const hvx::DateTime kNow{2024, 3, 7, 14, 5, 9};

// A default-constructed DateTime counts as no date, which is how the tests show that a test was
// never started or ended.
bool IsZeroDate(const hvx::DateTime& date) { return date == hvx::DateTime{}; }

// A drive tester that completes every test it runs, ABORTED once aborted.
void CompletingDrive(const std::string& call, FakeTester<IDrive>& t) {
  // rfind with position 0 is a starts-with check, so the parameter setters pass untouched and only
  // the Test call completes; once the tester has been aborted it reports TESTRES_ABORTED instead
  // of TESTRES_OK.
  if (call.rfind("CDrive.Test(", 0) == 0) t.Complete("drive", t.Aborted() ? TESTRES_ABORTED : TESTRES_OK);
}

// With nothing queued the run returns false and records no pump, tester call or message box.
TEST_F(EngineTest, EmptyQueueRunsNothingAndShowsNothing) {
  EXPECT_FALSE(engine->ExecuteTests());
  EXPECT_TRUE(journal.lines().empty());
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(EngineTest, TestsRunInQueueOrderWithBothDatesStamped) {
  driveScript = CompletingDrive;
  cpuScript = [](const std::string& call, FakeTester<IProcessor>& t) {
    if (call.rfind("CProcessor.Test(", 0) == 0) t.Complete("cpu", TESTRES_OK);
  };
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddCPUTest(0, TEST_CPU_MMXOPS, 5, 1, {1});
  engine->ExecuteTests();
  // Entry 0 of the journal is the pump that opens the first test, so a CDrive call at entry 1
  // shows that the drive test, queued first, ran first.
  EXPECT_EQ(journal.lines().at(1).rfind("CDrive.", 0), 0u);  // after the pump that opens each test
  EXPECT_EQ(TesterCalls("CProcessor"), Lines{"CProcessor.Test(512, 5, 1, [1])"});
  for (int i : {1, 2}) {
    EXPECT_EQ(Queued(i)->result(), TESTRES_OK);
    EXPECT_EQ(Queued(i)->StartDate(), kNow);
    EXPECT_EQ(Queued(i)->EndDate(), kNow);
  }
}

// Aborting before ExecuteTests leaves the flag set, so each queued test is skipped: the engine
// sends a completion under the test's display name, sets TESTRES_ABORTED and leaves both dates
// zero.
TEST_F(EngineTest, AbortBeforeTheRunMarksEveryTestAbortedWithoutRunningIt) {
  engine->AbortTests();
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->AddKeyboardTest();
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->ExecuteTests();
  EXPECT_EQ(journal.lines(), (Lines{R"(completion("Processor Test - Floating point operations", 5))",
                                    R"(completion("Keyboard Test - Keys", 5))",
                                    R"(completion("Hard Drive Test - Quick Test on Drive C:", 5))"}));
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(Queued(i)->result(), TESTRES_ABORTED);
    EXPECT_TRUE(IsZeroDate(Queued(i)->StartDate()));
    EXPECT_TRUE(IsZeroDate(Queued(i)->EndDate()));
  }
  // The abort stays in force for the life of the engine.
  engine->ExecuteTests();
  // The second run still creates no processor tester and adds one more completion per queued test,
  // three to six.
  EXPECT_TRUE(processors.empty());
  EXPECT_EQ(journal.starting("completion(").size(), 6u);
}

TEST_F(EngineTest, PauseAndResumeReachOnlyTheRunningTestsTester) {
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  // The drive tester pumps while it works; the user clicks Pause, then Resume.
  driveScript = [this](const std::string& call, FakeTester<IDrive>& t) {
    // Only the Test call drives the script; the five setter calls before it return at once.
    if (call != "CDrive.Test(32)") return;
    // Posting to the pump and processing it stands for a click handled while the tester pumps
    // messages mid-test; Paused() is checked right after, so the call must reach the tester before
    // processEvents returns.
    pump.post([this] { engine->PauseTests(); });
    pump.processEvents();
    EXPECT_TRUE(t.Paused());
    pump.post([this] { engine->ResumeTests(); });
    pump.processEvents();
    EXPECT_FALSE(t.Paused());
    t.Complete("drive", TESTRES_OK);
  };
  engine->ExecuteTests();
  // The drive tester sees its setters, Test(32), then exactly one PauseTest and one ResumeTest, in
  // that order.
  EXPECT_EQ(TesterCalls("CDrive"), (Lines{"CDrive.DriveNo(2)", "CDrive.RandomTestReadNo(1)", "CDrive.TestFileMaxSteps(1)",
                                          "CDrive.TestFileSize(1)", "CDrive.TestTrackPercent(1)", "CDrive.Test(32)",
                                          "CDrive.PauseTest()", "CDrive.ResumeTest()"}));
  // The processor tester still exists during the drive test but is left alone.
  EXPECT_EQ(TesterCalls("CProcessor"), Lines{"CProcessor.Test(128, 1, 1, [1])"});
  EXPECT_EQ(Queued(2)->result(), TESTRES_OK);
}

// A pause clicked after one test has ended, or while a test without a tester runs, holds
// the tester of the next test until Resume; Resume frees every tester the pause reached.
TEST_F(EngineTest, PauseBetweenTestsHoldsTheTesterThatRunsNext) {
  // Processor, drive, keyboard and monitor tests are queued, so a pause can fall between two
  // testers and during a test that has no tester.
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddKeyboardTest();
  engine->AddMonitorTest(0, TEST_MON_COLORRED, 100);
  cpuScript = [](const std::string& call, FakeTester<IProcessor>& t) {
    if (call.rfind("CProcessor.Test(", 0) == 0) t.Complete("cpu", TESTRES_OK);
  };
  client.onEvent = [this](const std::string& event) {
    // The processor's completion is the moment between tests: pausing here reaches the processor
    // tester, which still exists, and must also hold the drive tester that runs next.
    if (event == R"(completion("cpu", 3))") engine->PauseTests();  // the processor test is over
  };
  std::vector<bool> pausedAtStart;
  driveScript = [&](const std::string& call, FakeTester<IDrive>& t) {
    if (call != "CDrive.Test(32)") return;
    // Records whether the drive tester was already paused when its Test call began; it then
    // resumes through the pump and completes.
    pausedAtStart.push_back(t.Paused());
    pump.post([this] { engine->ResumeTests(); });
    pump.processEvents();
    t.Complete("drive", TESTRES_OK);
  };
  // The keyboard window pauses and then closes with result 1, so the pause must carry over to the
  // monitor tester that follows.
  windowUser = [this](FakeTestWindow& w) {
    engine->PauseTests();  // the keyboard test has no tester
    w.FormResult(1);
  };
  monitorScript = [&](const std::string& call, FakeTester<IMonitor>& t) {
    if (call.rfind("CMonitor.TestMemory(", 0) != 0) return;
    // The monitor records its starting pause state and resumes directly rather than through the
    // pump.
    pausedAtStart.push_back(t.Paused());
    engine->ResumeTests();
    t.Complete("monitor", TESTRES_OK);
  };
  engine->ExecuteTests();
  // Both testers started paused: the pause clicked between tests and the one clicked in the window
  // each held the next tester.
  EXPECT_EQ(pausedAtStart, (std::vector<bool>{true, true}));
  // Resume reached the processor tester too, because the earlier pause had reached it.
  EXPECT_EQ(TesterCalls("CProcessor"), (Lines{"CProcessor.Test(128, 1, 1, [1])", "CProcessor.PauseTest()",
                                              "CProcessor.ResumeTest()"}));
  EXPECT_EQ(TesterCalls("CDrive").back(), "CDrive.ResumeTest()");
  EXPECT_EQ(TesterCalls("CMonitor").back(), "CMonitor.ResumeTest()");
  for (int i : {2, 4}) EXPECT_EQ(Queued(i)->result(), TESTRES_OK);
}

// A tester that reports an error and then, being aborted, an abort: the test stays failed.
TEST_F(EngineTest, LaterAbortKeepsTheEarlierError) {
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  driveScript = [](const std::string& call, FakeTester<IDrive>& t) {
    if (call != "CDrive.Test(32)") return;
    // The first completion carries TESTRES_ERROR; the second, an abort, must not overwrite it.
    t.Complete("drive", TESTRES_ERROR);
    t.Complete("drive", TESTRES_ABORTED);
  };
  engine->ExecuteTests();
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
}

TEST_F(EngineTest, AbortDuringATestStopsItsTesterAndMarksTheRestAborted) {
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddMonitorTest(0, TEST_MON_COLORRED, 100);
  engine->AddKeyboardTest();
  cpuScript = [](const std::string&, FakeTester<IProcessor>& t) { t.Complete("cpu", TESTRES_OK); };
  // While the drive test runs, an abort is clicked through the pump; the tester then reports
  // TESTRES_ABORTED through CompletingDrive.
  driveScript = [this](const std::string& call, FakeTester<IDrive>& t) {
    if (call != "CDrive.Test(32)") return;
    pump.post([this] { engine->AbortTests(); });
    pump.processEvents();
    CompletingDrive(call, t);
  };
  engine->ExecuteTests();
  // Only the running tester is told to stop, AbortTest being its last call; the finished processor
  // tester gets no abort.
  EXPECT_EQ(TesterCalls("CDrive").back(), "CDrive.AbortTest()");
  EXPECT_EQ(TesterCalls("CProcessor"), Lines{"CProcessor.Test(128, 1, 1, [1])"});
  EXPECT_TRUE(monitors.empty());
  // The drive completion comes from its own tester under its own name, while the monitor and
  // keyboard completions come from the engine under the tests' display names.
  EXPECT_EQ(journal.starting("completion("),
            (Lines{R"(completion("cpu", 3))", R"(completion("drive", 5))", R"(completion("Monitor Test - Red Color", 5))",
                   R"(completion("Keyboard Test - Keys", 5))"}));
  EXPECT_EQ(Queued(2)->result(), TESTRES_ABORTED);
  // The aborted running test gets a stamped end date, while the tests that never started keep a
  // zero start date.
  EXPECT_EQ(Queued(2)->EndDate(), kNow);
  for (int i : {3, 4}) {
    EXPECT_EQ(Queued(i)->result(), TESTRES_ABORTED);
    EXPECT_TRUE(IsZeroDate(Queued(i)->StartDate()));
  }
  // No modal window is shown, so the keyboard test's window never opened.
  EXPECT_EQ(ui.modalShows(), 0);
}

TEST_F(EngineTest, PauseOutsideARunOrDuringATestWindowReachesNoTester) {
  // Pause and Resume with no run in progress must leave the run that follows unaffected.
  engine->PauseTests();
  engine->ResumeTests();
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddKeyboardTest();
  engine->AddHDDTest(0, TEST_DRV_QUICK, 3, 1, 1, 1, 1);
  // During the keyboard window no tester is running, so neither Pause nor Abort may reach a drive
  // tester, yet the abort must still mark the third queued test aborted.
  windowUser = [this](FakeTestWindow& w) {
    engine->PauseTests();
    engine->AbortTests();  // still sets the abort flag
    w.FormResult(1);
  };
  engine->ExecuteTests();
  for (const auto& call : TesterCalls("CDrive")) {
    EXPECT_NE(call, "CDrive.PauseTest()");
    EXPECT_NE(call, "CDrive.AbortTest()");
  }
  EXPECT_EQ(Queued(3)->result(), TESTRES_ABORTED);
}

TEST_F(EngineTest, OverallProgressCountsTheRunsOwnTests) {
  for (int i = 0; i < 3; ++i) engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->ExecuteTests();
  // Three tests give index times 100 over count, rounded: 1/3 gives 33, 2/3 gives 67, 3/3 gives
  // 100.
  EXPECT_EQ(journal.starting("overall("), (Lines{"overall(33)", "overall(67)", "overall(100)"}));

  // A second run keeps the index of the first: every progress is 100.
  journal.clear();
  // The index carries over from the first run, yet each report of the second run is expected to be
  // 100.
  engine->ExecuteTests();
  EXPECT_EQ(journal.starting("overall("), (Lines{"overall(100)", "overall(100)", "overall(100)"}));
}

TEST_F(EngineTest, OverallProgressFollowsTheClientsCountAndIndex) {
  engine->SetTestsCountAndIndex(10, 4);
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->ExecuteTests();
  // With count 10 and index 4 set by the client, the only queued test reports 40, that is 4 × 100
  // / 10.
  EXPECT_EQ(journal.starting("overall("), Lines{"overall(40)"});
}

TEST_F(EngineTest, ZeroTestCountFailsTheRunnersProgressAndEndsTheTestAsError) {
  // A count of zero makes the progress division fail inside the processor runner, shown as a
  // Division by zero box from frmTest.TestCPU; the test then ends as TESTRES_ERROR with a
  // completion under its display name.
  engine->SetTestsCountAndIndex(0, 1);
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->ExecuteTests();
  EXPECT_EQ(Boxes(), Lines{"Halvex: [frmTest.TestCPU] Error: 11 - Division by zero"});
  EXPECT_EQ(ui.messageBoxes()[0].icon, hvx::platform::MessageIcon::kExclamation);
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(journal.starting("completion("), Lines{R"(completion("Processor Test - Floating point operations", 2))"});
}

// A test never stays "Running" once its turn is over.
TEST_F(EngineTest, TestWithoutARunnerEndsAsErrorWithBothDates) {
  // Component types 0 and 14 are put straight into the collection with no builder and no runner to
  // take them; each still gets both dates and ends as TESTRES_ERROR with a completion under its
  // Name.
  for (int32_t type : {0, 14}) {
    auto test = std::make_shared<CTest>();
    test->Name("odd " + std::to_string(type));
    test->ComponentType(static_cast<EnumComponentType>(type));
    engine->Tests()->Add(test);
  }
  engine->ExecuteTests();
  EXPECT_EQ(Events(), (Lines{R"(completion("odd 0", 2))", R"(completion("odd 14", 2))"}));
  for (int i : {1, 2}) {
    EXPECT_EQ(Queued(i)->result(), TESTRES_ERROR);
    EXPECT_EQ(Queued(i)->StartDate(), kNow);
    EXPECT_EQ(Queued(i)->EndDate(), kNow);
  }
}

TEST_F(EngineTest, MissingTesterTakesTheRunnersErrorPathAndTheRunGoesOn) {
  // An empty drive maker makes tester creation fail: error 429 is shown from frmTest.TestDrive,
  // the drive test ends as error, and the processor test after it still runs once.
  factory.setDriveMaker({});
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->ExecuteTests();
  EXPECT_EQ(Boxes(), Lines{"Halvex: [frmTest.TestDrive] Error: 429 - Can't create object CDrive"});
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(Events().front(), R"(completion("Hard Drive Test - Quick Test on Drive C:", 2))");
  EXPECT_EQ(TesterCalls("CProcessor").size(), 1u);
}

TEST_F(EngineTest, TestersLiveForOneRunAndServeEveryTestOfTheirKind) {
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddFDDTest(0, TEST_DRV_QUICK, 0, 1, 1, 1, 1);
  engine->AddCDTest(0, TEST_DRV_QUICK, 4, 1, 1, 1, 1);
  engine->ExecuteTests();
  // HDD, FDD and CD tests all go through one CDrive tester per run; after the run the fixture's
  // record is its only owner.
  ASSERT_EQ(drives_.size(), 1u);
  EXPECT_EQ(drives_[0].use_count(), 1);  // released by the engine
  engine->ExecuteTests();
  EXPECT_EQ(drives_.size(), 2u);         // a new one for the next run
}

TEST_F(EngineTest, ExecuteTestsFromInsideARunIsRefused) {
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  cpuScript = [](const std::string& call, FakeTester<IProcessor>& t) {
    // The processor only reports 50 percent status, and each status event tries to start a nested
    // run.
    if (call.rfind("CProcessor.Test(", 0) == 0) t.Status("cpu", "", "", 50);
  };
  std::vector<bool> nested;
  client.onEvent = [&](const std::string& event) {
    if (event.rfind("status(", 0) == 0) nested.push_back(engine->ExecuteTests());
  };
  engine->ExecuteTests();
  // The nested call returns false and starts nothing, so the processor is called once; the outer
  // test, which got no completion, is expected to end as TESTRES_ERROR.
  EXPECT_EQ(nested, std::vector<bool>{false});
  EXPECT_EQ(TesterCalls("CProcessor").size(), 1u);
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);  // the single run went on and ended
}

TEST_F(EngineTest, ClientMayReleaseTheEngineFromItsOwnEventHandler) {
  engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 1, 1, {1});
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  cpuScript = [](const std::string& call, FakeTester<IProcessor>& t) {
    if (call.rfind("CProcessor.Test(", 0) == 0) t.Complete("cpu", TESTRES_OK);
  };
  // The weak pointer watches the engine's lifetime, and the raw pointer is what keeps calling into
  // it after the client's shared_ptr is reset.
  std::weak_ptr<CTestMain> watch = engine;
  CTestMain* raw = engine.get();
  client.onEvent = [&](const std::string& event) {
    if (event == R"(completion("cpu", 3))") engine.reset();  // the client lets go mid-run
  };
  // Although the client released it during the processor's completion, the run finishes and
  // returns false, and afterwards the engine is gone.
  EXPECT_FALSE(raw->ExecuteTests());
  EXPECT_TRUE(watch.expired());
  // The run went on to its end and gave the memory back.
  EXPECT_EQ(TesterCalls("CDrive").size(), 6u);
  EXPECT_EQ(TesterCalls("CMemory").back(), "CMemory.FreeAllocatedMem4Test()");
}

TEST_F(EngineTest, RunEndsOnAnEngineErrorAndStillGivesTheMemoryBack) {
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  memoryScript = [this](const std::string& call, FakeTester<IMemory>&) {
    if (call == "CMemory.Flood0Test()") engine->ClearAllTests();  // the queue shrinks mid-run
  };
  engine->ExecuteTests();
  // Clearing the queue while the memory test runs makes the next lookup fail with Subscript out of
  // range from frmTest.ExecuteTests, ending the run before any drive tester is made.
  EXPECT_EQ(Boxes(), Lines{"Halvex: [frmTest.ExecuteTests] Error: 9 - Subscript out of range"});
  EXPECT_TRUE(drives_.empty());
  // The test memory is still released, and the fixture's record is the memory tester's only owner
  // afterwards.
  EXPECT_EQ(TesterCalls("CMemory").back(), "CMemory.FreeAllocatedMem4Test()");
  EXPECT_EQ(memories[0].use_count(), 1);
}

TEST_F(EngineTest, FailedReleaseOfTheTestMemoryIsShownAfterTheRun) {
  // The fake reports a failed release; the box carries the procedure name with code 0 and an empty
  // description.
  memoryFrees = false;
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->ExecuteTests();
  EXPECT_EQ(Boxes(), Lines{"Halvex: [CMemory.FreeAllocatedMem4Test] Error Code 0: "});
}

TEST(EngineErrorRecord, KeepsThePendingErrorAndItsProcedure) {
  auto engine = CTestMain::Create();
  // With no error recorded, the description has an empty procedure name and code 0.
  EXPECT_EQ(engine->GetEntireErrorDescription(), "[CTestMain.] Error Code 0: ");
  std::string label = "Probe";
  engine->RecordError(label);
  EXPECT_EQ(engine->GetEntireErrorDescription(), "[CTestMain.Probe] Error Code 0: ");
  try {
    throw hvx::RuntimeError(hvx::kErrOverflow);
  } catch (...) {
    // Inside the catch the pending RuntimeError is picked up, so code and text become 6 and
    // Overflow under the same procedure name.
    engine->RecordError(label);
  }
  EXPECT_EQ(engine->GetEntireErrorDescription(), "[CTestMain.Probe] Error Code 6: Overflow");
}

struct TitleCase {
  std::string given;
  std::string shown;
};

class ShowMessageTitle : public ::testing::TestWithParam<TitleCase> {};

// Only an empty title or exactly "Error" is replaced, so "error" and "ERROR" pass through; the new
// title is written back into the caller's variable, and the box has an exclamation icon and an OK
// button.
TEST_P(ShowMessageTitle, EmptyOrErrorBecomesTheProductName) {
  hvx::platform::fakes::RecordingUi ui;
  std::string title = GetParam().given;
  std::string text = "text";
  EXPECT_TRUE(ShowMessage(title, text, ui));
  EXPECT_EQ(title, GetParam().shown);  // in the caller's variable too
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].title, GetParam().shown);
  EXPECT_EQ(ui.messageBoxes()[0].text, "text");
  EXPECT_EQ(ui.messageBoxes()[0].icon, hvx::platform::MessageIcon::kExclamation);
  EXPECT_EQ(ui.messageBoxes()[0].buttons, hvx::platform::MessageButtons::kOk);
}

INSTANTIATE_TEST_SUITE_P(Engine, ShowMessageTitle,
                         ::testing::Values(TitleCase{"", "Halvex"}, TitleCase{"Error", "Halvex"},
                                           TitleCase{"error", "error"}, TitleCase{"ERROR", "ERROR"},
                                           TitleCase{"Drive", "Drive"}));

}  // namespace
}  // namespace hvxtest::fakes
