#pragma once
#include <string>

namespace hvx::media {

// Which loudspeaker a test sound is heard from.
enum class Channels { kLeft, kRight, kBoth };

// A 16-bit PCM stereo WAV file (44.1 kHz) holding a soft C major chord of about two and a half
// seconds, sounded only on the given channels; the other channel is digital silence.
std::string chordWave(Channels channels);

}  // namespace hvx::media
