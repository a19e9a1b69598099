// The drive runner: the tester's five properties before each standard flag, and the manual
// single-step calls.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

class DriveRunner : public RunnerTable {};
TEST_P(DriveRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Builds the seven lines one standard drive flag produces: the five properties set from the queued
// test's values, then Test(flag), then a pump.
std::vector<std::string> Standard(int32_t drive, int32_t flag) {
  return {"CDrive.DriveNo(" + std::to_string(drive) + ")", "CDrive.RandomTestReadNo(50)",
          "CDrive.TestFileMaxSteps(10)", "CDrive.TestFileSize(64)", "CDrive.TestTrackPercent(100)",
          "CDrive.Test(" + std::to_string(flag) + ")", "pump"};
}

// Concatenates the pieces in order, so an expectation can be assembled from Standard blocks and
// single lines.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Standard tests start with one pump, then for each set flag give a Standard block and
// overall(100). Manual tests call TestSeqRead, TestRandRead and TestSeek for 0x400, 0x800 and
// 0x1000 in that order, taking drive, length, count and track from the queued arguments. Other
// manual flags call nothing.
INSTANTIATE_TEST_SUITE_P(
    Engine, DriveRunner,
    ::testing::Values(
        RunnerCase{"HardDiskSequentialRead",
                   [](EngineTest& t) { t.engine->AddHDDTest(0, TEST_DRV_SEQUENTIAL_READ, 2, 50, 10, 64, 100); },
                   "CDrive", Join({{"pump"}, Standard(2, 1), {"overall(100)"}}), {}},
        RunnerCase{"PropertiesSetAgainBeforeEachFlag",
                   [](EngineTest& t) { t.engine->AddFDDTest(0, 1 | 4, 0, 50, 10, 64, 100); }, "CDrive",
                   Join({{"pump"}, Standard(0, 1), {"overall(100)"}, Standard(0, 4), {"overall(100)"}}), {}},
        RunnerCase{"ManualRandomRead", [](EngineTest& t) { t.engine->AddDriveManualTest(0x800, 3, 64000, 1, 1); },
                   "CDrive", {"pump", "CDrive.TestRandRead(3, 64000, 1)"}, {}},
        RunnerCase{"ManualAllThreeInOrder",
                   [](EngineTest& t) { t.engine->AddDriveManualTest(0x400 | 0x800 | 0x1000, 4, 1000, 7, 99); },
                   "CDrive",
                   {"pump", "CDrive.TestSeqRead(4, 1000)", "CDrive.TestRandRead(4, 1000, 7)", "CDrive.TestSeek(4, 99)"},
                   {}},
        RunnerCase{"OtherManualFlagsRunNothing",
                   [](EngineTest& t) { t.engine->AddDriveManualTest(0x2000 | 0x4000 | 0x8000, 2, 1, 1, 1); },
                   "CDrive", {"pump"}, {}},
        RunnerCase{"StandardFlagInAManualTest", [](EngineTest& t) { t.engine->AddDriveManualTest(1, 2, 1, 1, 1); },
                   "CDrive", {"pump"}, {"Halvex: [frmTest.TestDrive] Error: 5 - Invalid procedure call or argument"}},
        RunnerCase{"SingleStepErrorSkipsTheRest",
                   [](EngineTest& t) {
                     // 0x1000 is set as well, but once TestSeqRead throws, no TestSeek call is
                     // made.
                     t.engine->AddDriveManualTest(0x400 | 0x1000, 2, 1, 1, 1);
                     t.driveScript = [](const std::string& call, FakeTester<IDrive>&) {
                       // A starts-with match on the call text, so only the sequential read throws.
                       if (call.rfind("CDrive.TestSeqRead", 0) == 0)
                         throw hvx::RuntimeError(hvx::kErrFileNotFound, "File not found: HalvexDRV");
                     };
                   },
                   "CDrive", {"pump", "CDrive.TestSeqRead(2, 1)"},
                   {"Halvex: [frmTest.TestDrive] Error: 53 - File not found: HalvexDRV"}}),
    CaseName);

TEST_F(EngineTest, HardDiskAndFloppyTestsShareOneDriveTester) {
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  engine->AddFDDTest(0, TEST_DRV_QUICK, 0, 1, 1, 1, 1);
  engine->ExecuteTests();
  EXPECT_EQ(drives_.size(), 1u);
  // One shared tester records both tests: 2 × (5 property calls + Test) = 12 calls.
  EXPECT_EQ(TesterCalls("CDrive").size(), 12u);
}

}  // namespace
}  // namespace hvxtest::fakes
