// The tester contract: error text and recording, the error path, the normal end, and the
// pause-and-abort poll driven through a scripted message pump.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "platform/fakes/scripted_message_pump.h"
#include "runtime/error.h"
#include "testlib/testers/contract/tester_contract.h"

using namespace hvxtest;
using hvx::platform::fakes::ScopedMessagePump;
using hvx::platform::fakes::ScriptedMessagePump;

namespace {

// What the engine sees of a tester: its own interface, sharing the contract virtually.
class IFakeTester : public virtual ITesterContract {
 public:
  virtual bool Test(int32_t units) = 0;
};

// A tester built the way every tester is: its interface plus the contract's implementation.
// Test() runs `units` units of work; unit number failAt fails (a native "failure" with no
// run-time error); unit number throwAt raises run-time error 6.
class CFakeTester : public IFakeTester, public TesterContract {
 public:
  // The default tag "CMonitor" becomes the class part of every "[CMonitor.TestMonitor]" error text
  // the fixture tests check.
  explicit CFakeTester(std::string tag = "CMonitor") : TesterContract(std::move(tag)) {}
  // Units count from 1, so the default 0 here and in throwAt matches no unit and the test runs
  // every unit.
  int failAt = 0;
  int throwAt = 0;
  // Bumped after the throw and failure checks but before the unit's poll, so an abort seen at a
  // unit's poll still counts that unit: an abort at pump 2 leaves 2.
  int unitsDone = 0;

  bool Test(int32_t units) override {
    const std::string name = "Monitor Test - Red";
    // The body runs inside RunGuarded under the label "TestMonitor"; a RuntimeError thrown inside
    // ends in completion ERROR and an error status, as RunTimeErrorIsTrappedAndReported expects.
    return RunGuarded(name, "TestMonitor", [&] {
      OpenTestLog();
      // TestLog() can be null, so each log step is guarded and a run without a log still reports
      // through the sink.
      if (TestLog()) TestLog()->StartTest(name);
      // Percent 0 with empty parameters is the first event of every run, before any unit.
      RaiseTestStatusInformation(name, "", "", 0);
      for (int unit = 1; unit <= units; ++unit) {
        RaiseTestStatusInformation(name, "Testing value: " + std::to_string(unit), "", 0);
        // The throw is checked before the failure, so a unit that matches both throws.
        if (unit == throwAt) throw hvx::RuntimeError(hvx::kErrOverflow);
        if (unit == failAt) {
          // Raises a status with percent -1 and the failure text as its log, then a comment event
          // carrying the same text.
          ReportFailedUnit(name, name + " error. Testing value: " + std::to_string(unit));
          // Returns from the lambda at once: later units never run, EndTest is skipped, and Test()
          // returns false with error code 0, since no run-time error is pending.
          return TakeErrorPath(name, "TestMonitor");
        }
        ++unitsDone;
        // One message pump per unit. It returns true once an abort is seen, and while paused it
        // waits in the event loop until a resume or an abort.
        if (PollPauseAbort()) break;
      }
      // An aborted run does not end its log as OK here; AbortWhilePausedLeavesTheWait still
      // expects the log result ABORTED and a closing "Test ended" line.
      if (TestLog() && !AbortFlag()) TestLog()->EndTest(TESTRES_OK);
      // Raises the 100-percent status and then the completion, OK or ABORTED depending on the
      // abort flag; Test() returns true in both cases.
      return EndNormally(name);
    });
  }
  using TesterContract::TestLog;
};

// One sink callback flattened into fields; the defaulted == lets whole event sequences be
// compared.
struct Event {
  std::string kind, name, parameters, log;
  int32_t value = 0;
  bool operator==(const Event&) const = default;
};

// Records each callback in call order; a comment event keeps its text in the name field.
class RecordingSink : public ITesterEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    events.push_back({"status", Name, Parameters, Log, Percent});
  }
  void TestCompletion(std::string& Name, int32_t result) override { events.push_back({"completion", Name, "", "", result}); }
  void LogComment(std::string& Name) override { events.push_back({"comment", Name, "", "", 0}); }
  std::vector<Event> events;
};

class TesterContractTest : public ::testing::Test {
 protected:
  // pump is declared before scope_, so it is built before scope_ takes it and is destroyed after
  // it.
  TesterContractTest() : scope_(pump) { tester->setEventSink(sink); }
  ScriptedMessagePump pump;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<CFakeTester> tester = std::make_shared<CFakeTester>();

 private:
  ScopedMessagePump scope_;
};

// Must match the name hard-coded in CFakeTester::Test.
const std::string kName = "Monitor Test - Red";

}  // namespace

TEST(TesterErrorText, CarriesTheClassTagAndTheRecordedError) {
  CFakeTester drive("CDrive");
  // Nothing is recorded yet, so the label is empty, the code is 0 and the text is empty.
  EXPECT_EQ(drive.GetEntireErrorDescription(), "[CDrive.] Error Code 0: ");
  CFakeTester sound("CSound");
  sound.RecordError("TestSoundFile", hvx::ErrorInfo{6, "Overflow"});
  EXPECT_EQ(sound.GetEntireErrorDescription(), "[CSound.TestSoundFile] Error Code 6: Overflow");
  // With no run-time error pending the number is 0 and the description empty.
  sound.RecordError("GetInfo");
  EXPECT_EQ(sound.GetEntireErrorDescription(), "[CSound.GetInfo] Error Code 0: ");
}

// RecordError with the label alone reads the error being handled, also from a routine the
// catch block calls.
TEST(TesterErrorText, RecordErrorReadsThePendingRunTimeError) {
  CFakeTester drive("CDrive");
  // The record is made from a function called inside the catch block, so RecordError must read the
  // exception being handled rather than a passed value.
  const auto recordFromHelper = [&drive] { drive.RecordError("Test"); };
  try {
    throw hvx::RuntimeError(hvx::kErrDivisionByZero);
  } catch (...) {
    recordFromHelper();
  }
  EXPECT_EQ(drive.GetEntireErrorDescription(), "[CDrive.Test] Error Code 11: Division by zero");
  // Once handled, nothing is pending any more.
  drive.RecordError("Test");
  EXPECT_EQ(drive.GetEntireErrorDescription(), "[CDrive.Test] Error Code 0: ");
}

TEST(TesterErrorText, ANewTesterStartsWithClearedState) {
  CFakeTester tester;
  // The overload without an argument reads the flag, which starts false.
  EXPECT_FALSE(tester.CreateLog());
  EXPECT_EQ(tester.TestResult(), TESTRES_NOTSTARTED);
  tester.CreateLog(true);
  EXPECT_TRUE(tester.CreateLog());
  // Setting the flag does not open a log; one is opened only by OpenTestLog during a test.
  EXPECT_EQ(tester.TestLog(), nullptr);
}

TEST_F(TesterContractTest, NormalEndThroughTheTestersInterface) {
  IFakeTester& api = *tester;
  EXPECT_TRUE(api.Test(2));
  EXPECT_EQ(sink->events, (std::vector<Event>{
                              {"status", kName, "", "", 0},
                              {"status", kName, "Testing value: 1", "", 0},
                              {"status", kName, "Testing value: 2", "", 0},
                              {"status", kName, "", "", 100},
                              {"completion", kName, "", "", TESTRES_OK},
                          }));
  // Without a pause, each poll makes one plain process call and no wait.
  EXPECT_EQ(pump.processCount(), 2);  // one poll per unit
}

TEST_F(TesterContractTest, FailedUnitReportsThenTakesTheErrorPathWithNumberZero) {
  tester->failAt = 2;
  EXPECT_FALSE(tester->Test(3));
  const std::string text = kName + " error. Testing value: 2";
  // Only the last four events are checked; before them come the opening status and the statuses
  // for units 1 and 2.
  ASSERT_GE(sink->events.size(), 4u);
  const std::vector<Event> tail(sink->events.end() - 4, sink->events.end());
  // Completion comes before the error status, the same order the thrown-error path uses.
  EXPECT_EQ(tail, (std::vector<Event>{
                      {"status", kName, "", text, -1},
                      {"comment", text, "", "", 0},
                      {"completion", kName, "", "", TESTRES_ERROR},
                      {"status", kName, "", "[CMonitor.TestMonitor] Error Code 0: ", -1},
                  }));
}

TEST_F(TesterContractTest, RunTimeErrorIsTrappedAndReported) {
  tester->throwAt = 1;
  EXPECT_FALSE(tester->Test(3));
  ASSERT_GE(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[sink->events.size() - 2], (Event{"completion", kName, "", "", TESTRES_ERROR}));
  EXPECT_EQ(sink->events.back(), (Event{"status", kName, "", "[CMonitor.TestMonitor] Error Code 6: Overflow", -1}));
  EXPECT_EQ(tester->GetEntireErrorDescription(), "[CMonitor.TestMonitor] Error Code 6: Overflow");
}

TEST_F(TesterContractTest, AbortDuringAPumpStopsAtTheNextPollAndStaysForLaterTests) {
  ITesterContract& contract = *tester;
  // The abort runs inside the second pump, which is the poll after unit 2, so the loop breaks
  // there and Test still returns true.
  pump.at(2, [&] { contract.AbortTest(); });
  EXPECT_TRUE(tester->Test(5));
  EXPECT_EQ(tester->unitsDone, 2);
  EXPECT_EQ(sink->events.back(), (Event{"completion", kName, "", "", TESTRES_ABORTED}));
  // Nothing clears the abort flag: the next test ends after its first unit, aborted.
  sink->events.clear();
  tester->unitsDone = 0;
  // The abort flag left set makes the first poll of this run break at once, so only unit 1 is
  // done.
  EXPECT_TRUE(tester->Test(5));
  EXPECT_EQ(tester->unitsDone, 1);
  EXPECT_EQ(sink->events.back(), (Event{"completion", kName, "", "", TESTRES_ABORTED}));
}

TEST_F(TesterContractTest, PauseWaitsInTheEventLoopUntilResumedAndLogsBothSteps) {
  // The clock installs itself for this scope; every log stamp reads it.
  FixedClock clock({2024, 3, 7, 14, 5, 9});
  tester->CreateLog(true);
  // The pause comes at pump 1, the poll after unit 1; the pumps that follow are waits inside the
  // pause.
  pump.at(1, [&] { tester->PauseTest(); });
  // The clock moves before the resume, so "resumed" and "ended" read 14:06:00 while "started" and
  // "paused" read 14:05:09.
  pump.at(5, [&] {
    clock.set({2024, 3, 7, 14, 6, 0});
    tester->ResumeTest();
  });
  EXPECT_TRUE(tester->Test(2));
  EXPECT_EQ(tester->unitsDone, 2);
  // The held test waited (no busy loop) and went on after the resume.
  EXPECT_GE(pump.waits().size(), 4u);
  EXPECT_EQ(sink->events.back(), (Event{"completion", kName, "", "", TESTRES_OK}));
  ASSERT_NE(tester->TestLog(), nullptr);
  std::vector<std::string> lines;
  for (const auto& line : *tester->TestLog()->Messages()) lines.push_back(line);
  // The stamps are 12-hour with an a/p suffix: 14:05:09 prints as "02:05:09 p".
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Test name: Monitor Test - Red",
                       "Test started at 03/07/2024 02:05:09 p",
                       "Test paused at 03/07/2024 02:05:09 p",
                       "Test resumed at 03/07/2024 02:06:00 p",
                       "Test ended at 03/07/2024 02:06:00 p",
                   }));
}

TEST_F(TesterContractTest, AbortWhilePausedLeavesTheWait) {
  FixedClock clock({2024, 3, 7, 9, 0, 0});
  tester->CreateLog(true);
  pump.at(1, [&] { tester->PauseTest(); });
  // The abort at pump 4 comes while the test is still waiting after unit 1, so no later unit runs.
  pump.at(4, [&] { tester->AbortTest(); });
  EXPECT_TRUE(tester->Test(3));
  EXPECT_EQ(tester->unitsDone, 1);
  EXPECT_EQ(sink->events.back(), (Event{"completion", kName, "", "", TESTRES_ABORTED}));
  EXPECT_EQ(tester->TestLog()->result(), TESTRES_ABORTED);
  // Messages are 1-based, so item(count()) is the last line.
  EXPECT_EQ(tester->TestLog()->Messages()->item(tester->TestLog()->Messages()->count()),
            "Test ended at 03/07/2024 09:00:00 a");
}

TEST_F(TesterContractTest, ResumeBeforeAnyPollLeavesTheTestRunning) {
  // A pause and a resume before any poll cancel out, so the poll finds nothing to wait for.
  tester->PauseTest();
  tester->ResumeTest();
  EXPECT_TRUE(tester->Test(1));
  EXPECT_TRUE(pump.waits().empty());
}

TEST_F(TesterContractTest, EventsWithoutAHandlerAreDropped) {
  // The sink is destroyed here, since the fixture held its other reference; the run must still
  // finish and count both units.
  sink.reset();
  EXPECT_TRUE(tester->Test(2));
  EXPECT_EQ(tester->unitsDone, 2);
}
