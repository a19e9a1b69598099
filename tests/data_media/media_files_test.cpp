// The sound files and the drawing picture the build writes into the program folder, read
// back byte by byte: the formats the players expect and the channels each file sounds on.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path programFolder() {
  const char* bin = std::getenv("HVX_BIN_DIR");
  return bin != nullptr ? fs::path(bin) : fs::path();
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s.at(at + i));
  return v;
}

uint32_t be(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(s.at(at + i));
  return v;
}

// "left.wav" -> "left_wav": a file name as a test name.
std::string testName(std::string file) {
  for (char& c : file) {
    if (c == '.') c = '_';
  }
  return file;
}

// ---- wave files -------------------------------------------------------------------------

struct WaveCase {
  const char* file;
  bool left;   // sound on the left channel
  bool right;  // sound on the right channel
};

class MediaWaveFiles : public ::testing::TestWithParam<WaveCase> {};

TEST_P(MediaWaveFiles, StereoPcmWithSoundOnlyOnItsChannels) {
  const std::string wave = readAll(programFolder() / "sound" / GetParam().file);
  ASSERT_GE(wave.size(), 44u) << GetParam().file;
  ASSERT_EQ(wave.substr(0, 4), "RIFF");
  EXPECT_EQ(le(wave, 4, 4), wave.size() - 8);
  ASSERT_EQ(wave.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(wave, 20, 2), 1u);  // PCM
  EXPECT_EQ(le(wave, 22, 2), 2u);  // channels
  const uint32_t rate = le(wave, 24, 4);
  EXPECT_EQ(le(wave, 32, 2), 4u);  // bytes per frame
  EXPECT_EQ(le(wave, 34, 2), 16u);
  ASSERT_EQ(wave.substr(36, 4), "data");
  const uint32_t bytes = le(wave, 40, 4);
  ASSERT_EQ(bytes, wave.size() - 44);
  const double seconds = static_cast<double>(bytes) / 4 / rate;
  EXPECT_GE(seconds, 1.5);
  EXPECT_LE(seconds, 6.0);

  int peak[2] = {0, 0};
  for (size_t at = 44; at + 4 <= wave.size(); at += 4) {
    for (int channel = 0; channel < 2; ++channel) {
      const auto sample = static_cast<int16_t>(le(wave, at + 2 * channel, 2));
      peak[channel] = std::max(peak[channel], std::abs(static_cast<int>(sample)));
    }
  }
  // Clearly audible where it should sound, digital silence where it should not.
  EXPECT_EQ(peak[0] > 4000, GetParam().left) << "left peak " << peak[0];
  EXPECT_EQ(peak[1] > 4000, GetParam().right) << "right peak " << peak[1];
  if (!GetParam().left) {
    EXPECT_EQ(peak[0], 0);
  }
  if (!GetParam().right) {
    EXPECT_EQ(peak[1], 0);
  }
  EXPECT_LT(std::max(peak[0], peak[1]), 32767) << "clipped";
}

INSTANTIATE_TEST_SUITE_P(DataMedia, MediaWaveFiles,
                         ::testing::Values(WaveCase{"left.wav", true, false}, WaveCase{"right.wav", false, true},
                                           WaveCase{"center.wav", true, true}),
                         [](const auto& info) { return testName(info.param.file); });

// ---- MIDI files ------------------------------------------------------------------------

struct MidiSummary {
  std::optional<int> pan;  // the value of the first pan controller
  int notes = 0;           // note-ons with a velocity
  bool ended = false;      // end-of-track meta event seen
};

// Walks one track's events (running status included).
MidiSummary readTrack(const std::string& track) {
  MidiSummary summary;
  size_t at = 0;
  uint8_t status = 0;
  auto delta = [&] {
    uint32_t v = 0;
    uint8_t b = 0;
    do {
      b = static_cast<uint8_t>(track.at(at++));
      v = (v << 7) | (b & 0x7F);
    } while ((b & 0x80) != 0);
    return v;
  };
  while (at < track.size() && !summary.ended) {
    delta();
    uint8_t b = static_cast<uint8_t>(track.at(at));
    if (b & 0x80) {
      status = b;
      ++at;
    }
    if (status == 0xFF) {
      const uint8_t type = static_cast<uint8_t>(track.at(at++));
      const uint32_t length = delta();
      summary.ended = type == 0x2F;
      at += length;
      status = 0;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      at += delta();
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const uint8_t first = static_cast<uint8_t>(track.at(at++));
    if (kind == 0xC0 || kind == 0xD0) continue;
    const uint8_t second = static_cast<uint8_t>(track.at(at++));
    if (kind == 0xB0 && first == 10 && !summary.pan) summary.pan = second;
    if (kind == 0x90 && second > 0) {
      ++summary.notes;
      EXPECT_TRUE(summary.pan.has_value()) << "a note sounds before the pan is set";
    }
  }
  return summary;
}

struct MidiCase {
  const char* file;
  int pan;
};

class MediaMidiFiles : public ::testing::TestWithParam<MidiCase> {};

TEST_P(MediaMidiFiles, OneTrackMelodyPannedToItsSide) {
  const std::string midi = readAll(programFolder() / "sound" / GetParam().file);
  ASSERT_GE(midi.size(), 22u) << GetParam().file;
  ASSERT_EQ(midi.substr(0, 4), "MThd");
  EXPECT_EQ(be(midi, 4, 4), 6u);
  EXPECT_EQ(be(midi, 8, 2), 0u);  // format 0
  EXPECT_EQ(be(midi, 10, 2), 1u);
  EXPECT_GT(be(midi, 12, 2), 0u);
  EXPECT_EQ(be(midi, 12, 2) & 0x8000, 0u);  // ticks per quarter note, not SMPTE time
  ASSERT_EQ(midi.substr(14, 4), "MTrk");
  const uint32_t length = be(midi, 18, 4);
  ASSERT_EQ(length, midi.size() - 22);
  const MidiSummary summary = readTrack(midi.substr(22));
  ASSERT_TRUE(summary.pan.has_value());
  EXPECT_EQ(*summary.pan, GetParam().pan);
  EXPECT_GE(summary.notes, 4);
  EXPECT_TRUE(summary.ended);
}

INSTANTIATE_TEST_SUITE_P(DataMedia, MediaMidiFiles,
                         ::testing::Values(MidiCase{"left.mid", 0}, MidiCase{"right.mid", 127},
                                           MidiCase{"center.mid", 64}),
                         [](const auto& info) { return testName(info.param.file); });

// ---- the drawing picture -----------------------------------------------------------------

TEST(MediaLakeBitmap, TwentyFourBitBitmapOfAPicture) {
  const fs::path path = programFolder() / "lake.bmp";
  const std::string bmp = readAll(path);
  ASSERT_GE(bmp.size(), 54u);
  ASSERT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le(bmp, 2, 4), bmp.size());
  EXPECT_GE(le(bmp, 14, 4), 40u);  // a Windows bitmap information header
  const int32_t width = static_cast<int32_t>(le(bmp, 18, 4));
  const int32_t height = static_cast<int32_t>(le(bmp, 22, 4));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(std::abs(height), 480);
  EXPECT_EQ(le(bmp, 28, 2), 24u);  // bits per pixel
  EXPECT_EQ(le(bmp, 30, 4), 0u);   // uncompressed

  const QImage image(QString::fromStdString(path.string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(640, 480));
  // A drawn scene, not a flat fill: many colours, a sky lighter at the horizon than at the top.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 8) {
    for (int x = 0; x < image.width(); x += 8) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 100);
  EXPECT_GT(qGray(image.pixel(320, 150)), qGray(image.pixel(320, 2)));
}

}  // namespace
