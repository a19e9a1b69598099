// Sound-card tests: the builder AddSoundTest and the runner TestSound.
#include <array>

#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"

namespace hvxtest {

namespace {

// One sound test: its code, display name, the file to play and the alias passed along with it. The
// speaker entry has neither a file nor an alias.
struct SoundTest {
  int32_t code;
  const char* name;
  const char* fileName;
  const char* alias;
};

// AddSoundTest looks a code up in this table by exact match, so each code must appear only once.
constexpr std::array<SoundTest, 7> kSoundTests{{
    {TEST_SND_MIDILEFT, "Sound Card Test - Midi File, Left Channel", "left.mid", "midi"},
    {TEST_SND_MIDIRIGHT, "Sound Card Test - Midi File, Right Channel", "right.mid", "midi"},
    {TEST_SND_MIDIBOTH, "Sound Card Test - Midi File, Both Channels", "center.mid", "midi"},
    {TEST_SND_WAVLEFT, "Sound Card Test - Wave File, Left Channel", "left.wav", "wav"},
    {TEST_SND_WAVRIGHT, "Sound Card Test - Wave File, Right Channel", "right.wav", "wav"},
    {TEST_SND_WAVBOTH, "Sound Card Test - Wave File, Both Channels", "center.wav", "wav"},
    {TEST_SND_SPEAKER, "Sound Test - Speaker", "", ""},
}};

}  // namespace

void CTestMain::AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo) {
  auto test = engine::NewTest(lngTestCode, "Sound card", CT_SOUNDCARD);
  std::string fileName;
  std::string alias;
  // A code missing from the table leaves the test unnamed with an empty file and alias, and
  // TestSound then passes those empty values to the tester.
  for (const auto& sound : kSoundTests) {
    if (sound.code != lngTestCode) continue;
    test->Name(sound.name);
    fileName = sound.fileName;
    alias = sound.alias;
  }
  engine::AddParam(*test, "FILENAME", Variant(fileName));
  engine::AddParam(*test, "MIDIALIAS", Variant(alias));
  // Only the speaker test reads this count, which it uses as the number of beeps.
  engine::AddParam(*test, "TESTSNO", Variant(lngTestsNo));
  queue().Add(test);
}

void CTestMain::TestSound(CTest& t) {
  RunGuarded("TestSound", [&] {
    // Only the sound tester is bound to soundRelay_, so only its statuses get the Sound kind's
    // special handling for playback start and end.
    if (!mvaroSoundCard) mvaroSoundCard = Bind(testers().CreateSoundCard(), soundRelay_, "CSoundCard");
    std::shared_ptr<ISoundCard> sound = mvaroSoundCard;
    // The speaker test is chosen by its code; every other code is played as a file using the
    // table's file and alias.
    if (t.Code() == TEST_SND_SPEAKER) {
      std::string name = t.Name();
      int32_t beeps = engine::Param(t, "TESTSNO").toLong();
      sound->TestSpeaker(name, beeps);
    } else {
      std::string name = t.Name();
      std::string fileName = engine::Param(t, "FILENAME").toString();
      std::string alias = engine::Param(t, "MIDIALIAS").toString();
      sound->TestSoundFile(name, fileName, alias);
    }
    // Pending events run before overall progress is sent, as in the other runners.
    pump().processEvents();
    RaiseTestsOverallProgress(OverallProgress());
  });
}

}  // namespace hvxtest
