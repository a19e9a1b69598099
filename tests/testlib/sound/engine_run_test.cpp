// CSoundCard through the engine with the fake media player: the factory hands it out, and the
// engine relays its opening 1000 and closing 1100 once more as 0 and 100.
#include <cstdlib>

#include "testlib/engine/test_main.h"
#include "tests/testlib/sound/sound_fixture.h"

namespace hvxtest::sound_tests {
namespace {

using Strings = std::vector<std::string>;

// Writes each engine event into the fixture's journal as a line beginning with "client.", which is
// how ClientLines tells these lines from the other lines journalled there.
class EngineClient : public ITestMainEvents {
 public:
  explicit EngineClient(Strings& journal) : journal_(journal) {}
  // Fields are joined by '|' in the order name, parameters, log, percent, so a status carrying
  // only a percent of 50 reads "client.status(Name|||50)".
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    journal_.push_back("client.status(" + Name + "|" + Parameters + "|" + Log + "|" + std::to_string(Percent) + ")");
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    journal_.push_back("client.completion(" + Name + "|" + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { journal_.push_back("client.comment(" + Name + ")"); }
  void TestsOverallProgress(int32_t lngValue) override {
    journal_.push_back("client.overall(" + std::to_string(lngValue) + ")");
  }

 private:
  // Only a reference: the journal belongs to the fixture's base, which is built before this member
  // and outlives it.
  Strings& journal_;
};

class EngineRun : public SoundTest {
 protected:
  EngineRun() {
    // Cards made through this factory play from the fixture's folder, not from the program folder
    // the installed tester uses.
    factory.setSoundCardMaker([this] { return std::make_shared<CSoundCard>(folder.path()); });
    engine = CTestMain::Create(EngineServices{&factory, &pump});
    // engine is declared after client, so the fixture releases it first and it cannot report to a
    // destroyed client.
    engine->EventSink(&client);
  }
  Strings ClientLines() const {
    Strings out;
    // rfind from position 0 matches only a prefix.
    for (const auto& line : journal)
      if (line.rfind("client.", 0) == 0) out.push_back(line);
    return out;
  }

  TesterFactory factory;
  EngineClient client{journal};
  std::shared_ptr<CTestMain> engine;
};

// The global factory, filled by the loaded library, makes a CSoundCard playing from
// HVX_BIN_DIR/sound. A factory of its own makes nothing until InstallSoundCardTester is run on it.
TEST(SoundCardTesterInstall, TheLoadedLibraryHandsOutCSoundCardPlayingFromTheProgramFolder) {
  auto tester = TesterFactory::instance().CreateSoundCard();
  auto* card = dynamic_cast<CSoundCard*>(tester.get());
  ASSERT_NE(card, nullptr);
  const char* bin = std::getenv("HVX_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // weakly_canonical on both sides resolves links and dot segments, so two spellings of one folder
  // compare equal.
  EXPECT_EQ(std::filesystem::weakly_canonical(card->SoundFolder()),
            std::filesystem::weakly_canonical(std::string(bin) + "/sound"));

  TesterFactory fresh;
  EXPECT_EQ(fresh.CreateSoundCard(), nullptr);
  InstallSoundCardTester(fresh);
  EXPECT_NE(dynamic_cast<CSoundCard*>(fresh.CreateSoundCard().get()), nullptr);
}

TEST_F(EngineRun, AFileTestAndTheSpeakerTestPassWithTheirOpeningAndClosingRelayed) {
  // Length 1000 polled at 0, 300, 600 and 1000 gives the percents 0, 30, 60 and 100.
  AddSound("right.wav", 1000, {0, 300, 600, 1000});
  engine->AddSoundTest(TEST_SND_WAVRIGHT, 5);
  engine->AddSoundTest(TEST_SND_SPEAKER, 2);
  engine->ExecuteTests();

  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_OK);
  const std::string wave = "Sound Card Test - Wave File, Right Channel";
  const std::string speaker = "Sound Test - Speaker";
  // The engine relays the opening 1000 and the closing 1100 a second time as 0 and 100 with the
  // same parameters. The speaker test sends no 1100, so its 100 is its own. Overall rises by 50
  // for each of the two finished tests.
  EXPECT_EQ(ClientLines(), (Strings{
                               "client.status(" + wave + "|Testing value: right.wav||1000)",
                               "client.status(" + wave + "|Testing value: right.wav||0)",
                               "client.status(" + wave + "|||30)",
                               "client.status(" + wave + "|||60)",
                               "client.status(" + wave + "|||100)",
                               "client.status(" + wave + "| ||1100)",
                               "client.status(" + wave + "| ||100)",
                               "client.completion(" + wave + "|3)",
                               "client.overall(50)",
                               "client.status(" + speaker + "|||1000)",
                               "client.status(" + speaker + "|||0)",
                               "client.status(" + speaker + "|||50)",
                               "client.status(" + speaker + "|||100)",
                               "client.completion(" + speaker + "|3)",
                               "client.overall(100)",
                           }));
  // The speaker test leaves two tones on the fake player.
  EXPECT_EQ(player.tones().size(), 2u);
}

TEST_F(EngineRun, AMissingMidiFileFailsItsTestAndTheRunGoesOn) {
  // Only the wave file exists, so the MIDI test fails on a missing file. Length 0 lets the wave
  // test finish at its first poll.
  AddSound("center.wav", 0, {});
  engine->AddSoundTest(TEST_SND_MIDIBOTH, 5);
  engine->AddSoundTest(TEST_SND_WAVBOTH, 5);
  engine->ExecuteTests();
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_OK);
}

// Without a sound output the reason reaches the client twice: as the error text the test
// window shows, and as a comment, which the test window writes to the session log under the
// test's "Failed" line.
TEST_F(EngineRun, WithoutASoundOutputTheReasonReachesTheWindowAndTheSessionLog) {
  player.setAudioOutputs(0);
  AddSound("left.mid", 0, {});
  engine->AddSoundTest(TEST_SND_MIDILEFT, 1);
  engine->ExecuteTests();
  const std::string name = "Sound Card Test - Midi File, Left Channel";
  const std::string text =
      "[CSound.TestSoundFile] Error Code 0: No sound output device was found, so nothing could be sounded";
  const Strings lines = ClientLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "client.status(" + name + "||" + text + "|-1)"), lines.end());
  const auto failed = std::find(lines.begin(), lines.end(), "client.completion(" + name + "|2)");
  ASSERT_NE(failed, lines.end());
  // Checked before reading the line after the failed completion.
  ASSERT_NE(failed + 1, lines.end());
  // The comment follows the failed completion directly and prefixes the reason with the test's
  // name.
  EXPECT_EQ(*(failed + 1), "client.comment(" + name + ": " + text + ")");
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
}

TEST_F(EngineRun, AbortTestsStopsThePlayingFileAndTheRestOfTheRun) {
  AddSound("left.wav", 1000, {0, 100, 200, 300, 400});
  engine->AddSoundTest(TEST_SND_WAVLEFT, 5);
  engine->AddSoundTest(TEST_SND_SPEAKER, 3);
  // The abort lands on the second pump, while left.wav is playing. The speaker test after it is
  // aborted without sounding a tone.
  pump.at(2, [this] { engine->AbortTests(); });
  engine->ExecuteTests();
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ABORTED);
  EXPECT_TRUE(player.tones().empty());
  EXPECT_FALSE(player.isOpen("wav"));
}

}  // namespace
}  // namespace hvxtest::sound_tests
