#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/media_player.h"

namespace hvx::platform::fakes {

// A media player for tests. Each call is recorded as a command line ("open <file> alias <a>",
// "put <a> window at x y w h", "play <a>", "stop <a>", "close <a>", "stop all", "close all",
// "tone <hz> <ms>"). A file opens when the test scripted it with addMedium; its position
// steps through the scripted positions, one per positionMs() call, the last one repeating.
class FakeMediaPlayer : public IMediaPlayer {
 public:
  struct Medium {
    double lengthMs = 0;
    std::vector<double> positions;
    int32_t playResult = kMediaOk;
    // Its pictures were presented in a window on top (a video on a working display).
    bool videoShown = true;
  };

  void addMedium(const std::string& file, Medium medium) { media_[file] = std::move(medium); }
  void setAudioOutputs(int32_t count) { outputs_ = count; }

  int32_t open(const std::string& file, const std::string& alias) override {
    log("open " + file + " alias " + alias);
    if (file.empty() || alias.empty()) return kMediaBadArgument;
    auto it = media_.find(file);
    if (it == media_.end()) return kMediaFileNotFound;
    open_[alias] = Open{it->second, 0};
    return kMediaOk;
  }
  int32_t placeWindow(const std::string& alias, int32_t x, int32_t y, int32_t w, int32_t h) override {
    log("put " + alias + " window at " + std::to_string(x) + " " + std::to_string(y) + " " +
        std::to_string(w) + " " + std::to_string(h));
    return open_.count(alias) ? kMediaOk : kMediaNotOpen;
  }
  int32_t play(const std::string& alias) override {
    log("play " + alias);
    auto it = open_.find(alias);
    return it == open_.end() ? kMediaNotOpen : it->second.medium.playResult;
  }
  int32_t stop(const std::string& alias) override {
    log("stop " + alias);
    return open_.count(alias) ? kMediaOk : kMediaNotOpen;
  }
  int32_t close(const std::string& alias) override {
    log("close " + alias);
    return open_.erase(alias) ? kMediaOk : kMediaNotOpen;
  }
  int32_t stopAll() override {
    log("stop all");
    return kMediaOk;
  }
  int32_t closeAll() override {
    log("close all");
    open_.clear();
    return kMediaOk;
  }
  double lengthMs(const std::string& alias) override {
    auto it = open_.find(alias);
    return it == open_.end() ? 0 : it->second.medium.lengthMs;
  }
  double positionMs(const std::string& alias) override {
    auto it = open_.find(alias);
    if (it == open_.end() || it->second.medium.positions.empty()) return 0;
    Open& medium = it->second;
    const size_t last = medium.medium.positions.size() - 1;
    return medium.medium.positions[std::min(medium.next++, last)];
  }
  bool videoShown(const std::string& alias) override {
    auto it = open_.find(alias);
    return it != open_.end() && it->second.medium.videoShown;
  }
  int32_t audioOutputCount() override { return outputs_; }
  void tone(int32_t frequencyHz, int32_t durationMs) override {
    log("tone " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    tones_.push_back(frequencyHz);
  }

  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<int32_t>& tones() const { return tones_; }
  bool isOpen(const std::string& alias) const { return open_.count(alias) != 0; }

 private:
  struct Open {
    Medium medium;
    size_t next = 0;
  };
  void log(std::string command) { commands_.push_back(std::move(command)); }

  std::map<std::string, Medium> media_;
  std::map<std::string, Open> open_;
  std::vector<std::string> commands_;
  std::vector<int32_t> tones_;
  int32_t outputs_ = 1;
};

class ScopedMediaPlayer {
 public:
  explicit ScopedMediaPlayer(IMediaPlayer& player) { setMediaPlayer(&player); }
  ~ScopedMediaPlayer() { setMediaPlayer(nullptr); }
  ScopedMediaPlayer(const ScopedMediaPlayer&) = delete;
  ScopedMediaPlayer& operator=(const ScopedMediaPlayer&) = delete;
};

}  // namespace hvx::platform::fakes
