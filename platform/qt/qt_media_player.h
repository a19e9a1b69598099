#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/media_player.h"

class QMediaPlayer;
class QAudioOutput;
class QVideoWidget;

namespace hvx::platform::qt {

// Media by alias on Qt Multimedia. open() waits in the event loop until the medium is loaded
// or has failed (at most loadTimeoutMs), so its length counts from the first query. A video
// plays in its own window, placed by placeWindow() or centred at 320 x 240, owned by the
// window the user works in (the modal test window) and kept on top while it plays; a frame
// counts as shown only when it reaches that window while the window is on screen. A sound cannot
// play without an audio output device (play() fails rather than never ending). Tones are a
// generated sine wave through the default audio output. A MIDI file (.mid, .midi) is rendered
// by timidity into a wave file in a private temporary folder, which plays under the alias and
// is deleted when the alias closes; without timidity on PATH it does not open. Qt's FFmpeg
// back end is used unless QT_MEDIA_BACKEND says otherwise; construct the player before
// anything else of Qt Multimedia is used.
class QtMediaPlayer final : public IMediaPlayer {
 public:
  explicit QtMediaPlayer(int loadTimeoutMs = 10000);
  ~QtMediaPlayer() override;

  int32_t open(const std::string& file, const std::string& alias) override;
  int32_t placeWindow(const std::string& alias, int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t play(const std::string& alias) override;
  int32_t stop(const std::string& alias) override;
  int32_t close(const std::string& alias) override;
  int32_t stopAll() override;
  int32_t closeAll() override;
  double lengthMs(const std::string& alias) override;
  double positionMs(const std::string& alias) override;
  bool videoShown(const std::string& alias) override;
  int32_t audioOutputCount() override;
  void tone(int32_t frequencyHz, int32_t durationMs) override;

  // True when a medium is open under the alias (tests).
  bool isOpen(const std::string& alias) const;
  // The wave file a MIDI medium under the alias plays from; empty for any other (tests).
  std::string renderedFile(const std::string& alias) const;

 private:
  struct Medium;
  Medium* find(const std::string& alias) const;

  int loadTimeoutMs_;
  std::map<std::string, std::unique_ptr<Medium>> media_;
};

}  // namespace hvx::platform::qt
