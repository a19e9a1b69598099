#pragma once
#include <cstdint>
#include <string>

namespace hvx::media {

// Pan positions of MIDI controller 10.
constexpr uint8_t kPanLeft = 0;
constexpr uint8_t kPanCentre = 64;
constexpr uint8_t kPanRight = 127;

// A standard MIDI file (format 0, one track) playing a short piano melody of about four
// seconds on channel 1, panned to `pan` before the first note.
std::string melodyMidi(uint8_t pan);

}  // namespace hvx::media
