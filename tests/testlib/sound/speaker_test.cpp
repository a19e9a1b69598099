// CSoundCard.TestSpeaker with the fake media player's tones, and IsSoundCardPresent.
#include <algorithm>
#include <limits>
#include <utility>

#include "testlib/testers/basTests/bas_tests.h"
#include "tests/testlib/sound/sound_fixture.h"

namespace hvxtest::sound_tests {
namespace {

using Strings = std::vector<std::string>;

// The percents of the status events that carry no text, in order.
std::vector<int32_t> BarePercents(const Strings& events, const std::string& name) {
  std::vector<int32_t> out;
  // Only status events with empty Parameters and Log match. After the prefix come the percent and
  // a closing parenthesis, which std::stoi stops at, so "status(Speaker|||38)" yields 38.
  const std::string prefix = "status(" + name + "|||";
  for (const auto& line : events)
    if (line.rfind(prefix, 0) == 0) out.push_back(std::stoi(line.substr(prefix.size())));
  return out;
}

TEST_F(SoundTest, EachToneIsAnnouncedSoundedAndCountedInRoundedPercents) {
  EXPECT_TRUE(Speak("Sound Test - Speaker", 8));

  // The frequencies the shared random sequence gives from the same seed.
  hvx::randomize(kSeed);
  std::vector<int32_t> expected;
  // Reseeding restores the sequence the fixture's constructor started. The same draws, shifted
  // from signed bytes by 128, must then equal the tones the fake player heard.
  for (int i = 0; i < 8; ++i) expected.push_back(basTests::RandomSignedByte() + 128);
  EXPECT_EQ(player.tones(), expected);

  Strings want{"status(Sound Test - Speaker|||1000)"};
  // Tone i of 8 reports (i + 1) * 100 / 8 rounded half to even: 12.5 becomes 12, 37.5 becomes 38,
  // 62.5 becomes 62 and 87.5 becomes 88.
  const int32_t percents[] = {12, 25, 38, 50, 62, 75, 88, 100};
  for (int i = 0; i < 8; ++i) {
    want.push_back("status(Sound Test - Speaker|Testing value: " + std::to_string(expected[i]) + "||0)");
    want.push_back("status(Sound Test - Speaker|||" + std::to_string(percents[i]) + ")");
  }
  // After the last tone's own 100, one more bare 100 comes before the completion with result 3.
  want.push_back("status(Sound Test - Speaker|||100)");
  want.push_back("completion(Sound Test - Speaker|3)");
  EXPECT_EQ(Events(), want);
  for (const auto& command : player.commands()) {
    if (command.rfind("tone ", 0) == 0) {
      // Every tone command ends in the same last field, 100, whatever its frequency.
      EXPECT_EQ(command.substr(command.rfind(' ')), " 100");
    }
  }
  EXPECT_EQ(player.commands().back(), "close all");
  // The pump runs once per tone, so eight tones give eight pumps.
  EXPECT_EQ(pump.processCount(), 8);
}

TEST_F(SoundTest, FrequenciesCoverOneTo255Hertz) {
  EXPECT_TRUE(Speak("Speaker", 3000));
  const auto& tones = player.tones();
  ASSERT_EQ(tones.size(), 3000u);
  EXPECT_EQ(*std::min_element(tones.begin(), tones.end()), 1);
  EXPECT_EQ(*std::max_element(tones.begin(), tones.end()), 255);
  // After the opening 1000: each tone's share, from 0 (100 / 3000 rounds down) up to 100.
  const auto percents = BarePercents(Events(), "Speaker");
  // 3002 is the opening 1000, one percent per tone and the closing 100. Index 1 is the first tone
  // and index 3000 the last.
  ASSERT_EQ(percents.size(), 3002u);
  EXPECT_EQ(percents[1], 0);
  // Order is checked from index 1 because index 0 holds the opening 1000.
  EXPECT_TRUE(std::is_sorted(percents.begin() + 1, percents.end()));
  EXPECT_EQ(percents[3000], 100);
}

class NoTones : public SoundTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NoTones, PassWithoutSoundingAnything) {
  EXPECT_TRUE(Speak("Speaker", GetParam()));
  EXPECT_EQ(Events(), (Strings{"status(Speaker|||1000)", "status(Speaker|||100)", "completion(Speaker|3)"}));
  EXPECT_TRUE(player.tones().empty());
}

// Zero, a negative count and the lowest int32_t all take the path that sounds nothing and still
// passes.
INSTANTIATE_TEST_SUITE_P(Sound, NoTones, ::testing::Values(0, -5, std::numeric_limits<int32_t>::min()));

TEST_F(SoundTest, AnAbortEndsTheTonesAtTheNextPump) {
  // The abort runs inside the third pump, so no fourth tone is sounded, yet the last bare percent
  // still reaches 100.
  pump.at(3, [this] { card->AbortTest(); });
  EXPECT_TRUE(Speak("Speaker", 10));
  EXPECT_EQ(player.tones().size(), 3u);
  EXPECT_EQ(Events().back(), "completion(Speaker|5)");
  EXPECT_EQ(BarePercents(Events(), "Speaker").back(), 100);

  // The abort stays: a later speaker test sounds one tone and ends aborted.
  journal.clear();
  EXPECT_TRUE(Speak("Again", 10));
  // The fake player's tone list keeps growing across calls, so 4 means one new tone, sounded
  // before the lingering abort is seen.
  EXPECT_EQ(player.tones().size(), 4u);
  EXPECT_EQ(Events().back(), "completion(Again|5)");
}

TEST_F(SoundTest, AnAbortDuringAPauseSoundsOneMoreToneWhenTonesRemain) {
  card->CreateLog(true);
  pump.at(2, [this] { card->PauseTest(); });
  pump.at(4, [this] { card->AbortTest(); });
  EXPECT_TRUE(Speak("Speaker", 5));
  // The pause comes after the second tone and the abort while paused, and the test expects a third
  // tone before the aborted completion.
  EXPECT_EQ(player.tones().size(), 3u);
  EXPECT_EQ(Events().back(), "completion(Speaker|5)");
  // The pause waits in the event loop.
  EXPECT_EQ(pump.waits().size(), 2u);
  // CreateLog(true) gives the card a log, and its result must record the abort.
  EXPECT_EQ(card->TestLog()->result(), TESTRES_ABORTED);
}

TEST_F(SoundTest, AnAbortDuringAPauseOfTheLastToneEndsAborted) {
  pump.at(2, [this] { card->PauseTest(); });
  pump.at(3, [this] { card->AbortTest(); });
  // Here the pause comes after the second and last tone, so the abort finds no tone left to sound.
  EXPECT_TRUE(Speak("Speaker", 2));
  EXPECT_EQ(player.tones().size(), 2u);
  EXPECT_EQ(Events().back(), "completion(Speaker|5)");
}

TEST_F(SoundTest, ARunTimeErrorDuringTheTonesTakesTheErrorPath) {
  sink->onStatus = [](int32_t percent) {
    // With four tones, 50 is the second tone's percent, so the throw leaves two tones sounded and
    // Error Code 11 reported at -1.
    if (percent == 50) throw hvx::RuntimeError(hvx::kErrDivisionByZero);
  };
  EXPECT_FALSE(Speak("Speaker", 4));
  EXPECT_EQ(player.tones().size(), 2u);
  const Strings events = Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(Strings(events.end() - 3, events.end()),
            (Strings{"status(Speaker||[CSound.TestSpeaker] Error Code 11: Division by zero|-1)",
                     "completion(Speaker|2)", "comment(Speaker: [CSound.TestSpeaker] Error Code 11: Division by zero)"}));
}

class SoundCardPresence : public SoundTest, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(SoundCardPresence, FollowsTheAudioOutputCount) {
  // The audio output count alone decides presence: 0 gives false, while 1 or 3 gives true.
  player.setAudioOutputs(GetParam().first);
  EXPECT_EQ(card->IsSoundCardPresent(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundCardPresence,
                         ::testing::Values(std::pair{0, false}, std::pair{1, true}, std::pair{3, true}));

TEST(SoundCardWithoutPlayer, HasNoSoundCardAndCannotPlay) {
  // The player that stands in before a window system installs one has no devices.
  auto card = std::make_shared<CSoundCard>("/nonexistent");
  EXPECT_FALSE(card->IsSoundCardPresent());
  std::string name = "Wave", file = "left.wav", alias = "wav";
  EXPECT_FALSE(card->TestSoundFile(name, file, alias));
  EXPECT_EQ(card->GetEntireErrorDescription(),
            "[CSound.TestSoundFile] Error Code 0: No sound output device was found, so nothing could be sounded");
}

// With no audio output the tones would be silence: the speaker test sounds nothing and fails
// saying why, instead of passing.
TEST_F(SoundTest, SpeakerWithoutAnAudioOutputIsNotOk) {
  player.setAudioOutputs(0);
  EXPECT_FALSE(Speak("Speaker", 5));
  EXPECT_TRUE(player.tones().empty());
  const std::string text =
      "[CSound.TestSpeaker] Error Code 0: No sound output device was found, so nothing could be sounded";
  // The opening 1000 is still sent before the missing output is found.
  EXPECT_EQ(Events(), (Strings{"status(Speaker|||1000)", "status(Speaker||" + text + "|-1)", "completion(Speaker|2)",
                               "comment(Speaker: " + text + ")"}));
}

}  // namespace
}  // namespace hvxtest::sound_tests
