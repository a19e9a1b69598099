// The video-card and monitor runners.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

class VideoRunner : public RunnerTable {};
TEST_P(VideoRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// For file tests the last four arguments centre a 320×240 picture: on 1024×768 that is
// (1024−320)/2 = 352 and (768−240)/2 = 264. Code 9 gives no call and no box, while the memory code
// given to the file builder shows Invalid procedure call.
INSTANTIATE_TEST_SUITE_P(
    Engine, VideoRunner,
    ::testing::Values(
        RunnerCase{"AviFileCentredOn1024x768", [](EngineTest& t) { t.engine->AddVideoFileTest(TEST_VIDEO_FILE_AVI); },
                   "CVideoCard",
                   {"pump",
                    R"(CVideoCard.TestVideoFile("Video Card Test - AVI File", "halvex.avi", "AVIVideo", 352, 264, 320, 240))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"HalfPixelRoundsToEven",
                   [](EngineTest& t) {
                     // A width of 1025 gives (1025−320)/2 = 352.5, which is expected to round to
                     // the even 352.
                     t.screen.resize(1025, 768);
                     t.engine->AddVideoFileTest(TEST_VIDEO_FILE_MPEG2);
                   },
                   "CVideoCard",
                   {"pump",
                    R"(CVideoCard.TestVideoFile("Video Card Test - MPEG2 File", "halvex2.mpg", "mpeg", 352, 264, 320, 240))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"UnknownCodeMakesNoCall", [](EngineTest& t) { t.engine->AddVideoFileTest(9); }, "CVideoCard",
                   {"pump"}, {}},
        RunnerCase{"FileBuilderWithMemoryCode", [](EngineTest& t) { t.engine->AddVideoFileTest(TEST_VIDEO_MEMORY); },
                   "CVideoCard", {"pump"}, {"Halvex: [frmTest.TestVideo] Error: 5 - Invalid procedure call or argument"}},
        RunnerCase{"MemoryColours",
                   [](EngineTest& t) {
                     // The colour count, colour list and sleep reach TestMemory unchanged, the
                     // colours journalled in brackets.
                     t.engine->AddVideoMemoryTest(0, TEST_VIDEO_MEMORY, 3, {255, 65280, 16711680}, 500);
                   },
                   "CVideoCard",
                   {"pump", R"(CVideoCard.TestMemory("Video Card Test - Memory Test", 3, [255,65280,16711680], 500))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"MemoryWithoutColours",
                   [](EngineTest& t) { t.engine->AddVideoMemoryTest(0, TEST_VIDEO_MEMORY, 0, {}, 500); }, "CVideoCard",
                   {"pump", R"(CVideoCard.TestMemory("Video Card Test - Memory Test", 0, [], 500))", "pump",
                    "overall(100)"},
                   {}},
        RunnerCase{"NegativeColourCount",
                   [](EngineTest& t) {
                     // A colour count of −2 fails the runner with Subscript out of range before
                     // any tester call, leaving only the pump and no progress event.
                     t.engine->AddVideoMemoryTest(0, TEST_VIDEO_MEMORY, 0, {}, 500);
                     SetParam(t, 1, "TESTSNO", Variant(int32_t{-2}));
                   },
                   "CVideoCard", {"pump"}, {"Halvex: [frmTest.TestVideo] Error: 9 - Subscript out of range"}}),
    CaseName);

class MonitorRunner : public RunnerTable {};
TEST_P(MonitorRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// A monitor code outside the known colours still calls TestMemory, with colour 0 and an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Engine, MonitorRunner,
    ::testing::Values(
        RunnerCase{"Green", [](EngineTest& t) { t.engine->AddMonitorTest(0, TEST_MON_COLORGREEN, 1000); }, "CMonitor",
                   {"pump", R"(CMonitor.TestMemory(65280, "Monitor Test - Green Color", 1000))", "pump", "overall(100)"},
                   {}},
        RunnerCase{"UnknownCodeShowsBlack", [](EngineTest& t) { t.engine->AddMonitorTest(0, 3, 1000); }, "CMonitor",
                   {"pump", R"(CMonitor.TestMemory(0, "", 1000))", "pump", "overall(100)"}, {}},
        RunnerCase{"SleepThatIsNoNumber",
                   [](EngineTest& t) {
                     // A sleep value that is not a number fails the runner with Type mismatch
                     // before TestMemory is called.
                     t.engine->AddMonitorTest(0, TEST_MON_COLORRED, 1000);
                     SetParam(t, 1, "SLEEP", Variant(std::string("long")));
                   },
                   "CMonitor", {"pump"}, {"Halvex: [frmTest.TestMonitor] Error: 13 - Type mismatch"}}),
    CaseName);

// Code 9 makes no tester call, yet the video tester is still created and the test is expected to
// end as TESTRES_ERROR.
TEST_F(EngineTest, VideoTestThatMakesNoCallEndsAsError) {
  engine->AddVideoFileTest(9);
  engine->ExecuteTests();
  EXPECT_EQ(videos.size(), 1u);  // made before the code is looked at
  EXPECT_EQ(Queued(1)->result(), TESTRES_ERROR);
}

}  // namespace
}  // namespace hvxtest::fakes
