// CSoundCard with the program's own Qt media player and message pump on this machine: sound
// files written here play to their end where there is an audio output and otherwise fail the
// way an unplayable file does; MIDI files go through the software synthesizer and behave the
// same; the speaker's tones take their time with or without a device.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media_player.h"
#include "platform/qt/qt_media_player.h"
#include "platform/qt/qt_seams.h"
#include "tests/testlib/sound/sound_fixture.h"

namespace hvxtest::sound_tests {
namespace {

using Strings = std::vector<std::string>;

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string be16(uint16_t v) { return {char(v >> 8), char(v)}; }

// A stereo 16-bit PCM wave of `ms` milliseconds: a 440 Hz tone on the chosen channels.
std::string Wave(int ms, bool left, bool right) {
  const int rate = 8000;
  std::string data;
  for (int i = 0; i < rate * ms / 1000; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
    data += le16(left ? v : 0) + le16(right ? v : 0);
  }
  return "RIFF" + le32(36 + data.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(2) + le32(rate) +
         le32(rate * 4) + le16(4) + le16(16) + "data" + le32(data.size()) + data;
}

// A standard MIDI file: one track, one quarter note of middle C.
std::string Midi() {
  const std::string events = std::string("\x00\x90\x3C\x64", 4) + std::string("\x60\x80\x3C\x00", 4) +
                             std::string("\x00\xFF\x2F\x00", 4);
  return "MThd" + be32(6) + be16(0) + be16(1) + be16(96) + "MTrk" + be32(events.size()) + events;
}

class LiveSound : public ::testing::Test {
 protected:
  LiveSound() { card->setEventSink(sink); }

  void Write(const std::string& name, const std::string& content) {
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  bool Play(const std::string& file, const std::string& alias) {
    std::string name = "Live", fileName = file, aliasName = alias;
    return card->TestSoundFile(name, fileName, aliasName);
  }
  bool MediaOpen(const std::string& alias) {
    auto* player = dynamic_cast<hvx::platform::qt::QtMediaPlayer*>(&hvx::platform::mediaPlayer());
    return player != nullptr && player->isOpen(alias);
  }
  void ExpectUnplayable(bool result) {
    EXPECT_FALSE(result);
    const std::string text =
        "[CSound.TestSoundFile] Error Code 0: No sound output device was found, so nothing could be sounded";
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(Strings(journal.end() - 3, journal.end()),
              (Strings{"status(Live||" + text + "|-1)", "completion(Live|2)", "comment(Live: " + text + ")"}));
  }

  Strings journal;
  SoundFolder folder;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(journal);
  std::shared_ptr<CSoundCard> card = std::make_shared<CSoundCard>(folder.path());
};

TEST_F(LiveSound, AWaveFilePlaysToItsEndWhereThereIsAnAudioOutput) {
  Write("left.wav", Wave(300, true, false));
  const bool result = Play("left.wav", "wav");
  ASSERT_GE(journal.size(), 3u);
  if (!card->IsSoundCardPresent()) {
    ExpectUnplayable(result);
  } else {
    EXPECT_TRUE(result);
    EXPECT_EQ(Strings(journal.end() - 3, journal.end()),
              (Strings{"status(Live|||100)", "status(Live| ||1100)", "completion(Live|3)"}));
  }
  EXPECT_FALSE(MediaOpen("wav"));
}

TEST_F(LiveSound, AMidiFilePlaysThroughTheSynthesizerWhereThereIsAnAudioOutput) {
  Write("center.mid", Midi());
  const bool result = Play("center.mid", "midi");
  ASSERT_GE(journal.size(), 3u);
  if (!card->IsSoundCardPresent()) {
    ExpectUnplayable(result);
  } else {
    EXPECT_TRUE(result);
    EXPECT_EQ(journal.back(), "completion(Live|3)");
  }
  EXPECT_FALSE(MediaOpen("midi"));
}

// Where the machine has an audio output the tones take their time and pass; where it has
// none, nothing can be sounded and the test fails saying so.
TEST_F(LiveSound, SpeakerTonesPassOnlyWhereThereIsAnAudioOutput) {
  std::string name = "Live";
  const auto start = std::chrono::steady_clock::now();
  const bool result = card->TestSpeaker(name, 3);
  const auto took = std::chrono::steady_clock::now() - start;
  if (!hvx::platform::soundOutputPresent()) {
    EXPECT_FALSE(result);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "completion(Live|2)");
    EXPECT_NE(card->GetEntireErrorDescription().find("No sound output device"), std::string::npos);
    return;
  }
  EXPECT_TRUE(result);
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(journal.back(), "completion(Live|3)");
}

}  // namespace
}  // namespace hvxtest::sound_tests
