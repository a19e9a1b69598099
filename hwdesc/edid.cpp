/*
 * Decodes a monitor's EDID bytes into an Edid: manufacturer letters, product code, name, colour
 * depth and a list of display modes. parseEdid checks the 128-byte base block, then gathers modes
 * in a fixed order: detailed timings, standard timings, established timings, then each CTA-861 or
 * DisplayID extension block. Every mode goes through addMode, which drops modes without a size and
 * any mode already listed, so a mode's first appearance fixes its place.
 */
#include "hwdesc/edid.h"

#include <algorithm>

namespace hvx::hwdesc {
namespace {

// Bytes are read as unsigned, so shifts and masks see 0-255 rather than a negative char.
uint8_t at(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

void addMode(std::vector<DisplayMode>& modes, DisplayMode mode) {
  if (mode.width == 0 || mode.height == 0) return;
  // A mode equal in width, height and refresh to one already listed is dropped.
  if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
}

// The 18-byte detailed timing at offset; nullopt for a display descriptor.
std::optional<DisplayMode> detailedTiming(std::string_view e, size_t o) {
  // The pixel clock is stored little-endian in 10 kHz units; zero marks a display descriptor
  // rather than a timing.
  const uint32_t clock = (at(e, o) | at(e, o + 1) << 8) * 10'000u;   // Hz
  if (clock == 0) return std::nullopt;
  const uint32_t hActive = at(e, o + 2) | (at(e, o + 4) & 0xF0) << 4;
  const uint32_t hBlank = at(e, o + 3) | (at(e, o + 4) & 0x0F) << 8;
  const uint32_t vActive = at(e, o + 5) | (at(e, o + 7) & 0xF0) << 4;
  const uint32_t vBlank = at(e, o + 6) | (at(e, o + 7) & 0x0F) << 8;
  const uint64_t total = uint64_t{hActive + hBlank} * (vActive + vBlank);
  if (total == 0) return std::nullopt;
  // Refresh is the clock over the total pixels per frame, rounded: 148.5 MHz (stored 14850) over
  // (1920 + 280) × (1080 + 45) = 2,475,000 gives 60 Hz.
  return DisplayMode{hActive, vActive, static_cast<uint32_t>((clock + total / 2) / total)};
}

std::string descriptorText(std::string_view e, size_t o) {
  // The descriptor's 13 text bytes follow its 5-byte header; the text ends at a line feed and
  // loses trailing spaces and NULs.
  std::string text(e.substr(o + 5, 13));
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Video identification codes of CTA-861 short video descriptors with their active size and
// field rate (the common progressive and interlaced formats; others are skipped).
struct VideoCode {
  uint8_t code;
  DisplayMode mode;
};
// A code not listed here adds no mode.
constexpr VideoCode kVideoCodes[] = {
    {1, {640, 480, 60}},     {2, {720, 480, 60}},     {3, {720, 480, 60}},     {4, {1280, 720, 60}},
    {5, {1920, 1080, 60}},   {6, {720, 480, 60}},     {7, {720, 480, 60}},     {16, {1920, 1080, 60}},
    {17, {720, 576, 50}},    {18, {720, 576, 50}},    {19, {1280, 720, 50}},   {20, {1920, 1080, 50}},
    {21, {720, 576, 50}},    {22, {720, 576, 50}},    {31, {1920, 1080, 50}},  {32, {1920, 1080, 24}},
    {33, {1920, 1080, 25}},  {34, {1920, 1080, 30}},  {39, {1920, 1080, 50}},  {40, {1920, 1080, 100}},
    {41, {1280, 720, 100}},  {47, {1280, 720, 120}},  {60, {1280, 720, 24}},   {61, {1280, 720, 25}},
    {62, {1280, 720, 30}},   {63, {1920, 1080, 120}}, {64, {1920, 1080, 100}}, {93, {3840, 2160, 24}},
    {94, {3840, 2160, 25}},  {95, {3840, 2160, 30}},  {96, {3840, 2160, 50}},  {97, {3840, 2160, 60}},
    {98, {4096, 2160, 24}},  {99, {4096, 2160, 25}},  {100, {4096, 2160, 30}}, {101, {4096, 2160, 50}},
    {102, {4096, 2160, 60}}, {103, {3840, 2160, 24}}, {104, {3840, 2160, 25}}, {105, {3840, 2160, 30}},
    {106, {3840, 2160, 50}}, {107, {3840, 2160, 60}}, {117, {3840, 2160, 100}}, {118, {3840, 2160, 120}},
    {194, {7680, 4320, 24}}, {195, {7680, 4320, 25}}, {196, {7680, 4320, 30}}, {197, {7680, 4320, 48}},
    {198, {7680, 4320, 50}}, {199, {7680, 4320, 60}}, {200, {7680, 4320, 100}}, {201, {7680, 4320, 120}},
};

void addVideoCode(std::vector<DisplayMode>& modes, uint8_t code) {
  // Codes 129-192 are codes 1-64 marked as the display's native format.
  if (code >= 129 && code <= 192) code = static_cast<uint8_t>(code - 128);
  for (const VideoCode& entry : kVideoCodes) {
    if (entry.code == code) addMode(modes, entry.mode);
  }
}

// A CTA-861 extension: short video descriptors in its video data blocks, then the detailed
// timings that follow the data block collection.
void parseCtaExtension(std::string_view b, std::vector<DisplayMode>& modes) {
  // Byte 2 is where detailed timings start; data blocks lie between offset 4 and that offset.
  const size_t detailedStart = at(b, 2);
  if (detailedStart >= 4 && detailedStart <= 127) {
    for (size_t o = 4; o < detailedStart;) {
      // Each data block header packs a tag into its top three bits and a payload length into the
      // low five, so 0x47 is a video block of 7 codes.
      const uint8_t tag = at(b, o) >> 5;
      const size_t length = at(b, o) & 0x1F;
      // A block that would run past the detailed timings ends the scan.
      if (o + 1 + length > detailedStart) break;
      if (tag == 2) {
        for (size_t i = 0; i < length; ++i) addVideoCode(modes, at(b, o + 1 + i));
      }
      o += 1 + length;
    }
  }
  // An offset below 4 leaves no detailed timings to read; otherwise 18-byte timings are read until
  // the next one would pass byte 127, so an offset above 109 reads none.
  if (detailedStart < 4) return;
  for (size_t o = detailedStart; o + 18 <= 127; o += 18) {
    if (auto mode = detailedTiming(b, o)) addMode(modes, *mode);
  }
}

// A DisplayID extension: type I (clock in 10 kHz) and type VII (clock in kHz) detailed
// timings, 20 bytes each; sizes are stored less one.
void parseDisplayIdExtension(std::string_view b, std::vector<DisplayMode>& modes) {
  // Byte 2 gives the section's payload length after the 5-byte header, capped at byte 127 of the
  // block.
  const size_t sectionEnd = std::min<size_t>(5 + at(b, 2), 127);
  for (size_t o = 5; o + 3 <= sectionEnd;) {
    const uint8_t tag = at(b, o);
    // Each data block has a 3-byte header with its tag first and its payload length third.
    const size_t length = at(b, o + 2);
    if (o + 3 + length > sectionEnd) break;
    // Blocks whose length is not a whole number of 20-byte timings are skipped.
    if ((tag == 0x03 || tag == 0x22) && length % 20 == 0) {
      const uint64_t unit = tag == 0x03 ? 10'000 : 1'000;
      for (size_t t = o + 3; t + 20 <= o + 3 + length; t += 20) {
        const uint64_t clock = (uint64_t{at(b, t)} | uint64_t{at(b, t + 1)} << 8 | uint64_t{at(b, t + 2)} << 16) + 1;
        const uint32_t hActive = (at(b, t + 4) | at(b, t + 5) << 8) + 1u;
        const uint32_t hBlank = (at(b, t + 6) | at(b, t + 7) << 8) + 1u;
        const uint32_t vActive = (at(b, t + 12) | at(b, t + 13) << 8) + 1u;
        const uint32_t vBlank = (at(b, t + 14) | at(b, t + 15) << 8) + 1u;
        const uint64_t total = uint64_t{hActive + hBlank} * (vActive + vBlank);
        addMode(modes, {hActive, vActive, static_cast<uint32_t>((clock * unit + total / 2) / total)});
      }
    }
    o += 3 + length;
  }
}

}  // namespace

std::optional<Edid> parseEdid(std::string_view e) {
  static constexpr unsigned char kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  // Anything shorter than one block, or not starting with the fixed eight-byte header, is
  // rejected.
  if (e.size() < 128 || !std::equal(kHeader, kHeader + 8, reinterpret_cast<const unsigned char*>(e.data()))) {
    return std::nullopt;
  }
  Edid edid;
  // The maker id is big-endian, three 5-bit letters with 1 meaning A: 0x10AC splits into 4, 5, 12,
  // giving "DEL". Any letter outside 1-26 leaves the code empty.
  const uint16_t maker = static_cast<uint16_t>(at(e, 8) << 8 | at(e, 9));
  for (int shift : {10, 5, 0}) {
    const int letter = (maker >> shift) & 0x1F;
    if (letter >= 1 && letter <= 26) edid.makerCode.push_back(static_cast<char>('A' + letter - 1));
  }
  if (edid.makerCode.size() != 3) edid.makerCode.clear();
  // The product code is little-endian.
  edid.productCode = static_cast<uint16_t>(at(e, 10) | at(e, 11) << 8);
  // EDID 1.4 digital input: bits 6..4 give the bits per primary colour.
  const uint8_t input = at(e, 20);
  // Only version 1, revision 4 or later, with bit 7 of the input byte set gives a depth. 0xA5
  // selects index 2, which is 8 bits and so 24 bits per pixel; indexes 0 and 7 leave the depth
  // unset.
  if (at(e, 18) == 1 && at(e, 19) >= 4 && (input & 0x80) != 0) {
    static constexpr uint32_t kDepth[8] = {0, 6, 8, 10, 12, 14, 16, 0};
    if (const uint32_t depth = kDepth[(input >> 4) & 0x7]; depth != 0) edid.bitsPerPixel = depth * 3;
  }
  // Four 18-byte descriptors sit at 54, 72, 90 and 108. A non-timing descriptor with tag 0xFC
  // holds the monitor name, and the last such descriptor wins.
  for (size_t o = 54; o < 126; o += 18) {
    if (auto mode = detailedTiming(e, o)) {
      addMode(edid.modes, *mode);
    } else if (at(e, o + 3) == 0xFC) {
      edid.name = descriptorText(e, o);
    }
  }
  // Eight 2-byte standard timings; 01 01 and a first byte of 0 mark unused slots. The width is
  // (byte + 31) × 8, so 0xD1 gives 1920. The top two bits of the second byte pick 16:10, 4:3, 5:4
  // or 16:9, and its low six bits plus 60 give the refresh.
  for (size_t o = 38; o < 54; o += 2) {
    if (at(e, o) == 0x01 && at(e, o + 1) == 0x01) continue;
    if (at(e, o) == 0x00) continue;
    const uint32_t width = (at(e, o) + 31u) * 8u;
    uint32_t height = 0;
    switch (at(e, o + 1) >> 6) {
      case 0: height = width * 10 / 16; break;
      case 1: height = width * 3 / 4; break;
      case 2: height = width * 4 / 5; break;
      default: height = width * 9 / 16; break;
    }
    addMode(edid.modes, {width, height, (at(e, o + 1) & 0x3Fu) + 60u});
  }
  static constexpr DisplayMode kEstablished[17] = {
      {720, 400, 70},  {720, 400, 88},  {640, 480, 60},  {640, 480, 67},   {640, 480, 72},  {640, 480, 75},
      {800, 600, 56},  {800, 600, 60},  {800, 600, 72},  {800, 600, 75},   {832, 624, 75},  {1024, 768, 87},
      {1024, 768, 60}, {1024, 768, 70}, {1024, 768, 75}, {1280, 1024, 75}, {1152, 870, 75},
  };
  // Bits are read most significant first: bits 0-7 come from byte 35, bits 8-15 from byte 36, and
  // bit 16 is the top bit of byte 37.
  for (size_t bit = 0; bit < 17; ++bit) {
    const uint8_t byte = at(e, 35 + bit / 8);
    if ((byte >> (7 - bit % 8)) & 1u) addMode(edid.modes, kEstablished[bit]);
  }
  // Extension blocks follow the base block; televisions and high-resolution panels state
  // their largest modes there.
  const size_t extensions = std::min<size_t>(at(e, 126), e.size() / 128 - 1);
  for (size_t block = 1; block <= extensions; ++block) {
    const std::string_view b = e.substr(block * 128, 128);
    // Tag 0x02 marks a CTA-861 block and 0x70 a DisplayID block; other blocks add nothing.
    if (at(b, 0) == 0x02) parseCtaExtension(b, edid.modes);
    if (at(b, 0) == 0x70) parseDisplayIdExtension(b, edid.modes);
  }
  return edid;
}

}  // namespace hvx::hwdesc
