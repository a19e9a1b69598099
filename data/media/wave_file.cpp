#include "data/media/wave_file.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace hvx::media {
namespace {

constexpr int kRate = 44100;
constexpr int kMilliseconds = 2500;

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// One sample of the chord: C4, E4 and G4 with a touch of their octaves, a short attack and a
// long decay so the sound starts and ends without a click.
double chordSample(int i) {
  static constexpr std::array<double, 3> kNotes{261.63, 329.63, 392.00};
  const double t = static_cast<double>(i) / kRate;
  const double total = kMilliseconds / 1000.0;
  double value = 0;
  for (double f : kNotes) {
    value += std::sin(2 * std::numbers::pi * f * t) + 0.25 * std::sin(4 * std::numbers::pi * f * t);
  }
  const double attack = std::min(1.0, t / 0.03);
  const double release = std::min(1.0, (total - t) / 0.2);
  const double decay = std::exp(-1.2 * t);
  return value / (3 * 1.25) * attack * std::max(0.0, release) * decay;
}

}  // namespace

std::string chordWave(Channels channels) {
  const int frames = kRate * kMilliseconds / 1000;
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4;
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  put32(out, 36 + dataBytes);
  out += "WAVE";
  out += "fmt ";
  put32(out, 16);
  put16(out, 1);          // PCM
  put16(out, 2);          // stereo
  put32(out, kRate);
  put32(out, kRate * 4);  // bytes per second
  put16(out, 4);          // bytes per frame
  put16(out, 16);         // bits per sample
  out += "data";
  put32(out, dataBytes);
  const bool left = channels != Channels::kRight;
  const bool right = channels != Channels::kLeft;
  for (int i = 0; i < frames; ++i) {
    const auto sample = static_cast<int16_t>(std::lround(20000 * chordSample(i)));
    put16(out, static_cast<uint16_t>(left ? sample : 0));
    put16(out, static_cast<uint16_t>(right ? sample : 0));
  }
  return out;
}

}  // namespace hvx::media
