// CSoundCard.TestSoundFile with the fake media player: the events of a played file, the ways
// a file fails to play, pause and abort, the test log.
#include "tests/testlib/sound/sound_fixture.h"

namespace hvxtest::sound_tests {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

constexpr const char* kName = "Sound Card Test - Wave File, Both Channels";

TEST_F(SoundTest, AFilePlaysToItsEndWithProgressBetweenTheOpeningAndClosingStatus) {
  AddSound("center.wav", 2000, {0, 500, 1000, 2000});
  EXPECT_TRUE(PlayFile(kName, "center.wav", "wav"));

  EXPECT_EQ(Events(), (Strings{
                          "status(Sound Card Test - Wave File, Both Channels|Testing value: center.wav||1000)",
                          "status(Sound Card Test - Wave File, Both Channels|||0)",
                          "status(Sound Card Test - Wave File, Both Channels|||25)",
                          "status(Sound Card Test - Wave File, Both Channels|||50)",
                          "status(Sound Card Test - Wave File, Both Channels|||100)",
                          "status(Sound Card Test - Wave File, Both Channels| ||1100)",
                          "completion(Sound Card Test - Wave File, Both Channels|3)",
                      }));
  const std::string path = folder / "center.wav";
  // Everything is stopped and closed before the file is opened under its alias, and again after it
  // ends.
  EXPECT_EQ(player.commands(), (Strings{"stop all", "close all", "open " + path + " alias wav", "play wav",
                                        "stop all", "close all"}));
  // Each poll lets the event loop run a while instead of asking the player again at once.
  EXPECT_EQ(pump.processCount(), 0);
  // One wait per poll: four positions, four waits, and no call that runs the loop without waiting.
  ASSERT_EQ(pump.waits().size(), 4u);
  for (int32_t wait : pump.waits()) EXPECT_GT(wait, 0);
  // No error: the description has an empty method and code 0.
  EXPECT_EQ(card->GetEntireErrorDescription(), "[CSound.] Error Code 0: ");
  // No log exists unless CreateLog was called.
  EXPECT_EQ(card->TestLog(), nullptr);
}

TEST_F(SoundTest, AMediumOfLengthZeroReadsFinishedAtTheFirstPoll) {
  // Length 0 and no positions: the first poll reads 100, so 100 is the only progress status.
  AddSound("left.wav", 0, {});
  EXPECT_TRUE(PlayFile("Left", "left.wav", "wav"));
  EXPECT_EQ(Events(), (Strings{"status(Left|Testing value: left.wav||1000)", "status(Left|||100)",
                               "status(Left| ||1100)", "completion(Left|3)"}));
}

// Files that cannot be played take the error path with no run-time error behind it.
struct UnplayableCase {
  // Names the case in gtest's output, through PrintTo and the name generator.
  const char* label;
  const char* file;   // the name passed to the test
  const char* alias;
  // Runs on the fixture before the file is played, to put a file or medium in place.
  std::function<void(SoundTest&)> arrange;
  const char* cause;  // kNotFound or kNoDevice: which words the error text gives
};

constexpr const char* kNotFound = "not found";
constexpr const char* kNoDevice = "no device";

// Lets gtest print the label instead of the struct's bytes.
void PrintTo(const UnplayableCase& c, std::ostream* os) { *os << c.label; }

class UnplayableFile : public SoundTest, public ::testing::WithParamInterface<UnplayableCase> {
 public:
  void Arrange() { GetParam().arrange(*this); }
};

TEST_P(UnplayableFile, EndsInTheErrorStatusThenErrorAndClosesTheMedia) {
  Arrange();
  const UnplayableCase& c = GetParam();
  EXPECT_FALSE(PlayFile("Midi", c.file, c.alias));
  const std::string path = folder / c.file;
  // Compares pointers, so a case must use kNotFound or kNoDevice itself, not an equal string.
  const std::string cause = c.cause == kNotFound ? "The sound file " + path + " was not found"
                                                 : "No device could play the sound file " + path;
  // The method is TestSoundFile and the code 0, since no run-time error lies behind the failure.
  // The events are the opening, the error status at -1, completion 2 and the comment.
  const std::string text = "[CSound.TestSoundFile] Error Code 0: " + cause;
  // The reason in the test window (the error status) and, under the "Failed" line, in the
  // session log (the comment).
  EXPECT_EQ(Events(), (Strings{"status(Midi|Testing value: " + std::string(c.file) + "||1000)",
                               "status(Midi||" + text + "|-1)", "completion(Midi|2)", "comment(Midi: " + text + ")"}));
  EXPECT_EQ(card->GetEntireErrorDescription(), text);
  const Strings& commands = player.commands();
  ASSERT_GE(commands.size(), 2u);
  // Whichever step failed, the last two commands stop and close everything.
  EXPECT_THAT(Strings(commands.end() - 2, commands.end()), ElementsAre("stop all", "close all"));
  EXPECT_FALSE(player.isOpen(c.alias));
}

INSTANTIATE_TEST_SUITE_P(
    Sound, UnplayableFile,
    ::testing::Values(
        UnplayableCase{"MissingFile", "left.mid", "midi", [](SoundTest&) {}, kNotFound},
        UnplayableCase{"EmptyFileName", "", "", [](SoundTest&) {}, kNotFound},
        // A file on disk that the player has no medium for (an empty or unreadable file).
        UnplayableCase{"FileThePlayerCannotOpen", "right.mid", "midi",
                       [](SoundTest& t) { t.folder.Add("right.mid"); }, kNoDevice},
        UnplayableCase{"RefusedAlias", "center.mid", "",
                       [](SoundTest& t) { t.AddSound("center.mid", 1000, {1000}); }, kNoDevice},
        // Opened, but no device plays it (a MIDI file with no synthesizer): left open by the
        // failed start, closed by the error path.
        UnplayableCase{"NoDevicePlaysIt", "center.mid", "midi",
                       [](SoundTest& t) { t.AddSound("center.mid", 1000, {1000}, hvx::platform::kMediaCannotPlay); },
                       kNoDevice}),
    [](const ::testing::TestParamInfo<UnplayableCase>& info) { return std::string(info.param.label); });

TEST_F(SoundTest, ARunTimeErrorWhilePlayingIsReportedAndStopsTheSound) {
  // Length 1000 at 0, 500 and 1000 gives 0, 50 and 100. The sink throws when 50 arrives.
  AddSound("right.wav", 1000, {0, 500, 1000});
  bool thrown = false;
  // thrown keeps this to a single throw, even if 50 arrived again.
  sink->onStatus = [&](int32_t percent) {
    if (percent == 50 && !thrown) {
      thrown = true;
      throw hvx::RuntimeError(hvx::kErrOverflow);
    }
  };
  EXPECT_FALSE(PlayFile("Right", "right.wav", "wav"));
  const Strings events = Events();
  ASSERT_GE(events.size(), 3u);
  // The overflow shows as code 6 under TestSoundFile in the error status, after it the failed
  // completion 2, and then the comment.
  EXPECT_EQ(Strings(events.end() - 3, events.end()),
            (Strings{"status(Right||[CSound.TestSoundFile] Error Code 6: Overflow|-1)", "completion(Right|2)",
                     "comment(Right: [CSound.TestSoundFile] Error Code 6: Overflow)"}));
  EXPECT_FALSE(player.isOpen("wav"));
  // The error path ends by closing everything.
  EXPECT_EQ(player.commands().back(), "close all");
}

TEST_F(SoundTest, AnAbortBeforeTheTestPlaysNothing) {
  AddSound("left.wav", 1000, {1000});
  // An abort given before the test is kept: the test only stops and closes everything, opens
  // nothing and completes with 5.
  card->AbortTest();
  EXPECT_TRUE(PlayFile("Left", "left.wav", "wav"));
  EXPECT_EQ(Events(), (Strings{"status(Left|Testing value: left.wav||1000)", "completion(Left|5)"}));
  EXPECT_EQ(player.commands(), (Strings{"stop all", "close all"}));
}

TEST_F(SoundTest, AnAbortDuringPlaybackStopsTheSoundAndStaysForLaterTests) {
  AddSound("left.wav", 1000, {0, 100, 200, 300});
  // Positions 0 and 100 of length 1000 give 0 and 10. The abort at the second pump ends the test
  // before any further poll, with the closing 1100 and completion 5.
  pump.at(2, [this] { card->AbortTest(); });
  EXPECT_TRUE(PlayFile("Left", "left.wav", "wav"));
  EXPECT_EQ(journal, (Strings{"status(Left|Testing value: left.wav||1000)", "status(Left|||0)", "pump",
                              "status(Left|||10)", "pump", "status(Left| ||1100)", "completion(Left|5)"}));
  EXPECT_EQ(player.commands().back(), "close all");
  EXPECT_FALSE(player.isOpen("wav"));

  // The abort stays set, so the next test ends at once with 5.
  journal.clear();
  EXPECT_TRUE(PlayFile("Again", "left.wav", "wav"));
  EXPECT_EQ(Events(), (Strings{"status(Again|Testing value: left.wav||1000)", "completion(Again|5)"}));
}

TEST_F(SoundTest, APauseHoldsTheProgressButNotThePlaybackAndIsLogged) {
  card->CreateLog(true);
  AddSound("center.wav", 1000, {0, 1000});
  // Paused at the first pump and resumed at the fourth: pumps one to four pass with no poll
  // between them.
  pump.at(1, [this] { card->PauseTest(); });
  pump.at(4, [this] { card->ResumeTest(); });
  EXPECT_TRUE(PlayFile("Both", "center.wav", "wav"));

  // Poll, pause for three turns of the event loop, then the sound that ended meanwhile reads 100.
  EXPECT_EQ(journal, (Strings{"status(Both|Testing value: center.wav||1000)", "status(Both|||0)", "pump", "pump",
                              "pump", "pump", "status(Both|||100)", "pump", "status(Both| ||1100)",
                              "completion(Both|3)"}));
  // No stop of the alias is ever sent. The pause holds only the progress, so the sound plays to
  // its end and reads 100 at the next poll.
  for (const auto& command : player.commands()) EXPECT_NE(command, "stop wav");

  ASSERT_NE(card->TestLog(), nullptr);
  const auto messages = card->TestLog()->Messages();
  const Strings lines(messages->begin(), messages->end());
  // One line each for name, start, testing value, pause, resume and end.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Test name: Both");
  EXPECT_EQ(lines[1].rfind("Test started at ", 0), 0u);
  EXPECT_EQ(lines[2], "Testing value: center.wav");
  EXPECT_EQ(lines[3].rfind("Test paused at ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Test resumed at ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("Test ended at ", 0), 0u);
  EXPECT_EQ(card->TestLog()->result(), TESTRES_OK);
}

TEST_F(SoundTest, AnAbortDuringAPauseEndsTheTestAfterOneMorePoll) {
  card->CreateLog(true);
  AddSound("center.wav", 1000, {0, 400, 800});
  pump.at(1, [this] { card->PauseTest(); });
  // Pause at pump 1, abort at pump 3: one more poll still reads 40 (400 of 1000) before the
  // closing 1100 and completion 5.
  pump.at(3, [this] { card->AbortTest(); });
  EXPECT_TRUE(PlayFile("Both", "center.wav", "wav"));
  EXPECT_EQ(journal, (Strings{"status(Both|Testing value: center.wav||1000)", "status(Both|||0)", "pump", "pump",
                              "pump", "status(Both|||40)", "pump", "status(Both| ||1100)", "completion(Both|5)"}));
  EXPECT_EQ(card->TestLog()->result(), TESTRES_ABORTED);
}

TEST_F(SoundTest, TheTestLogServesTheLaterTestsOfTheSameTester) {
  card->CreateLog(true);
  AddSound("left.wav", 0, {});
  AddSound("right.wav", 0, {});
  EXPECT_TRUE(PlayFile("Left", "left.wav", "wav"));
  const auto first = card->TestLog();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(PlayFile("Right", "right.wav", "wav"));
  // The log that CreateLog made is reused by the next test, whose name is then item 1 of its
  // messages.
  EXPECT_EQ(card->TestLog(), first);
  EXPECT_EQ(first->Messages()->item(1), "Test name: Right");
}

}  // namespace
}  // namespace hvxtest::sound_tests
