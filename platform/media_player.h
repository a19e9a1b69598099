#pragma once
#include "runtime/export.h"
#include <cstdint>
#include <optional>
#include <string>

namespace hvx::platform {

// Result codes of the media calls: 0 is success, anything else a failure the callers pass on
// without reading it.
enum MediaResult : int32_t {
  kMediaOk = 0,
  kMediaNotOpen = 1,        // no medium under that alias
  kMediaFileNotFound = 2,   // the file does not exist or cannot be read
  kMediaCannotPlay = 3,     // no device plays that medium (format, no output)
  kMediaBadArgument = 4,    // empty alias or file name
};

// Sound and video files played by alias: a medium is opened under a name, played, asked for
// its length and position, and closed. play() returns at once; playback goes on.
class IMediaPlayer {
 public:
  virtual ~IMediaPlayer() = default;

  // Opens `file` under `alias`, replacing a medium open under the same alias. Returns only
  // when the medium is loaded (or has failed to load), so its length counts at once.
  virtual int32_t open(const std::string& file, const std::string& alias) = 0;
  // A video's window, in screen pixels.
  virtual int32_t placeWindow(const std::string& alias, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual int32_t play(const std::string& alias) = 0;
  virtual int32_t stop(const std::string& alias) = 0;
  virtual int32_t close(const std::string& alias) = 0;
  virtual int32_t stopAll() = 0;
  virtual int32_t closeAll() = 0;
  // Milliseconds; 0 when the alias is not open or the length is unknown. At the end of the
  // medium the position equals the length.
  virtual double lengthMs(const std::string& alias) = 0;
  virtual double positionMs(const std::string& alias) = 0;
  // Whether the medium's pictures reached the screen: at least one frame was presented in its
  // window while the window was mapped, exposed and not known to be covered by another.
  // False for a medium without pictures, or an alias not open.
  virtual bool videoShown(const std::string& alias) = 0;

  // Wave-output devices there are (0: no sound card).
  virtual int32_t audioOutputCount() = 0;
  // Sounds a sine tone and returns when it has ended (events are handled meanwhile).
  virtual void tone(int32_t frequencyHz, int32_t durationMs) = 0;

  // Playback progress in percent: 100 when the length is 0 (not open, not known) or
  // when position and length are equal as whole numbers; otherwise position / length x 100 in
  // single precision, rounded half to even.
  int16_t progressPercent(const std::string& alias);
};

// The process-wide player. Until one is installed it is one without devices: nothing opens
// (kMediaCannotPlay), no wave outputs, a tone is a silent wait through the message pump.
// setMediaPlayer(nullptr) returns to that default. Exported, so that a program and the
// libraries it loads share the one installed.
HVX_EXPORT IMediaPlayer& mediaPlayer();
HVX_EXPORT void setMediaPlayer(IMediaPlayer* replacement);

// "Is there a sound device": at least one audio output the process-wide player can sound
// through. The one answer for the sound page, the sound tester and its speaker test.
HVX_EXPORT bool soundOutputPresent();

// The reason no sound test can run on this computer.
inline constexpr const char* kNoSoundOutputText = "No sound output device was found, so nothing could be sounded";

// Which sound tests can run here: every one sounds through an audio output (the files play
// through it, the speaker's tones are generated into it), so without one none can, and the
// reason is given; nullopt when they can. The one rule for the sound page (which boxes it
// turns off), the Tests menu (which runs it refuses) and the sound tester.
HVX_EXPORT std::optional<std::string> soundTestRefusal(bool outputPresent);

}  // namespace hvx::platform
