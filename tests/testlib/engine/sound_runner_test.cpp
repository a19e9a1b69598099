// The sound-card runner.
#include "tests/testlib/engine/runner_table.h"

namespace hvxtest::fakes {
namespace {

class SoundRunner : public RunnerTable {};
// Each case runs its setup, executes the queue and compares the filtered timeline and the shown
// boxes with the table.
TEST_P(SoundRunner, CallsTheTesterAsQueued) { RunAndCheck(); }

// Each case expects a pump before and after the single tester call, then overall(100) for the one
// queued test; code 5 still calls TestSoundFile, with empty name, file and alias.
INSTANTIATE_TEST_SUITE_P(
    Engine, SoundRunner,
    ::testing::Values(
        RunnerCase{"WaveRight", [](EngineTest& t) { t.engine->AddSoundTest(TEST_SND_WAVRIGHT, 5); }, "CSoundCard",
                   {"pump", R"(CSoundCard.TestSoundFile("Sound Card Test - Wave File, Right Channel", "right.wav", "wav"))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"MidiBoth", [](EngineTest& t) { t.engine->AddSoundTest(TEST_SND_MIDIBOTH, 5); }, "CSoundCard",
                   {"pump", R"(CSoundCard.TestSoundFile("Sound Card Test - Midi File, Both Channels", "center.mid", "midi"))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"Speaker", [](EngineTest& t) { t.engine->AddSoundTest(TEST_SND_SPEAKER, 10); }, "CSoundCard",
                   {"pump", R"(CSoundCard.TestSpeaker("Sound Test - Speaker", 10))", "pump", "overall(100)"}, {}},
        RunnerCase{"CombinedCodeStillPlaysNothingNamed", [](EngineTest& t) { t.engine->AddSoundTest(5, 1); },
                   "CSoundCard", {"pump", R"(CSoundCard.TestSoundFile("", "", ""))", "pump", "overall(100)"}, {}},
        // The file tests never read the beep count.
        RunnerCase{"FileTestIgnoresBadBeepCount",
                   [](EngineTest& t) {
                     // A wave test with a non-numeric beep count still plays its file and shows no
                     // box.
                     t.engine->AddSoundTest(TEST_SND_WAVLEFT, 5);
                     SetParam(t, 1, "TESTSNO", Variant(std::string("many")));
                   },
                   "CSoundCard",
                   {"pump", R"(CSoundCard.TestSoundFile("Sound Card Test - Wave File, Left Channel", "left.wav", "wav"))",
                    "pump", "overall(100)"},
                   {}},
        RunnerCase{"SpeakerWithBadBeepCount",
                   [](EngineTest& t) {
                     // The first speaker test fails with Type mismatch, leaving only its pump and
                     // no progress event; the second then beeps twice and, being the second of
                     // two, reports overall(100).
                     t.engine->AddSoundTest(TEST_SND_SPEAKER, 5);
                     SetParam(t, 1, "TESTSNO", Variant(std::string("many")));
                     t.engine->AddSoundTest(TEST_SND_SPEAKER, 2);
                   },
                   "CSoundCard", {"pump", "pump", R"(CSoundCard.TestSpeaker("Sound Test - Speaker", 2))", "pump", "overall(100)"},
                   {"Halvex: [frmTest.TestSound] Error: 13 - Type mismatch"}}),
    CaseName);

}  // namespace
}  // namespace hvxtest::fakes
