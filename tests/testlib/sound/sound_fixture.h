#pragma once
// A CSoundCard playing from a fresh sound folder through the fake media player, bound to a
// recording event sink, with a scripted message pump. Events and pumps land in one journal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/fake_media_player.h"
#include "platform/fakes/scripted_message_pump.h"
#include "runtime/random.h"
#include "testlib/testers/sound/csound_card.h"

namespace hvxtest::sound_tests {

class RecordingSink : public ITesterEvents {
 public:
  explicit RecordingSink(std::vector<std::string>& journal) : journal_(journal) {}
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                             int32_t Percent) override {
    journal_.push_back("status(" + Name + "|" + Parameters + "|" + Log + "|" + std::to_string(Percent) + ")");
    if (onStatus) onStatus(Percent);
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    journal_.push_back("completion(" + Name + "|" + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { journal_.push_back("comment(" + Name + ")"); }

  // Runs inside every status event (a handler may throw, like a receiver that fails).
  std::function<void(int32_t)> onStatus;

 private:
  std::vector<std::string>& journal_;
};

// A fresh folder, removed with its files at the end.
class SoundFolder {
 public:
  SoundFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hvx-sound-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
  }
  ~SoundFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  SoundFolder(const SoundFolder&) = delete;
  SoundFolder& operator=(const SoundFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Puts a file there (its content does not matter to the fake player).
  std::string Add(const std::string& name) const {
    std::ofstream(*this / name) << "RIFF";
    return *this / name;
  }

 private:
  std::string path_;
};

class SoundTest : public ::testing::Test {
 public:
  static constexpr uint32_t kSeed = 20261212;

  SoundTest() : pumpScope_(pump), playerScope_(player) {
    hvx::randomize(kSeed);
    card->setEventSink(sink);
    pump.onEveryPump([this] { journal.push_back("pump"); });
  }

  // A sound file on disk that the fake player plays with the given length and positions.
  void AddSound(const std::string& name, double lengthMs, std::vector<double> positions,
                int32_t playResult = hvx::platform::kMediaOk) {
    player.addMedium(folder.Add(name), {lengthMs, std::move(positions), playResult});
  }

  bool PlayFile(std::string name, std::string file, std::string alias) {
    return card->TestSoundFile(name, file, alias);
  }
  bool Speak(std::string name, int32_t tones) { return card->TestSpeaker(name, tones); }

  // The journal without the pumps: the events in order.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& line : journal)
      if (line != "pump") out.push_back(line);
    return out;
  }

  std::vector<std::string> journal;
  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::FakeMediaPlayer player;
  SoundFolder folder;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>(journal);
  std::shared_ptr<CSoundCard> card = std::make_shared<CSoundCard>(folder.path());

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedMediaPlayer playerScope_;
};

}  // namespace hvxtest::sound_tests
