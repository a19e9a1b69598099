#include "data/media/midi_file.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace hvx::media {
namespace {

constexpr uint16_t kTicksPerQuarter = 480;

void putBig32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// MIDI's variable-length quantity: seven bits a byte, the high bit on all but the last.
void putDelta(std::string& out, uint32_t ticks) {
  std::string bytes(1, static_cast<char>(ticks & 0x7F));
  while ((ticks >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
  out += bytes;
}

void putEvent(std::string& out, uint32_t delta, std::initializer_list<uint8_t> bytes) {
  putDelta(out, delta);
  for (uint8_t b : bytes) out.push_back(static_cast<char>(b));
}

}  // namespace

std::string melodyMidi(uint8_t pan) {
  // (note, length in eighths): a rising and falling phrase ending on a held tonic.
  static constexpr std::array<std::pair<uint8_t, uint32_t>, 8> kMelody{{
      {60, 1}, {64, 1}, {67, 1}, {72, 2}, {67, 1}, {64, 1}, {62, 1}, {60, 4},
  }};
  std::string track;
  putEvent(track, 0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo: 500000 us a quarter (120 bpm)
  putEvent(track, 0, {0xC0, 0x00});                          // acoustic grand piano
  putEvent(track, 0, {0xB0, 0x07, 100});                     // channel volume
  putEvent(track, 0, {0xB0, 0x0A, static_cast<uint8_t>(pan & 0x7F)});
  for (const auto& [note, eighths] : kMelody) {
    putEvent(track, 0, {0x90, note, 96});
    putEvent(track, eighths * kTicksPerQuarter / 2, {0x80, note, 0});
  }
  putEvent(track, kTicksPerQuarter, {0xFF, 0x2F, 0x00});  // a beat of ring-out, then the end

  std::string out = "MThd";
  putBig32(out, 6);
  out += std::string("\x00\x00\x00\x01", 4);  // format 0, one track
  out.push_back(static_cast<char>(kTicksPerQuarter >> 8));
  out.push_back(static_cast<char>(kTicksPerQuarter & 0xFF));
  out += "MTrk";
  putBig32(out, static_cast<uint32_t>(track.size()));
  out += track;
  return out;
}

}  // namespace hvx::media
