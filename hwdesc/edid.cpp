#include "hwdesc/edid.h"

#include <algorithm>

namespace hvx::hwdesc {
namespace {

uint8_t at(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

void addMode(std::vector<DisplayMode>& modes, DisplayMode mode) {
  if (mode.width == 0 || mode.height == 0) return;
  if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
}

// The 18-byte detailed timing at offset; nullopt for a display descriptor.
std::optional<DisplayMode> detailedTiming(std::string_view e, size_t o) {
  const uint32_t clock = (at(e, o) | at(e, o + 1) << 8) * 10'000u;   // Hz
  if (clock == 0) return std::nullopt;
  const uint32_t hActive = at(e, o + 2) | (at(e, o + 4) & 0xF0) << 4;
  const uint32_t hBlank = at(e, o + 3) | (at(e, o + 4) & 0x0F) << 8;
  const uint32_t vActive = at(e, o + 5) | (at(e, o + 7) & 0xF0) << 4;
  const uint32_t vBlank = at(e, o + 6) | (at(e, o + 7) & 0x0F) << 8;
  const uint64_t total = uint64_t{hActive + hBlank} * (vActive + vBlank);
  if (total == 0) return std::nullopt;
  return DisplayMode{hActive, vActive, static_cast<uint32_t>((clock + total / 2) / total)};
}

std::string descriptorText(std::string_view e, size_t o) {
  std::string text(e.substr(o + 5, 13));
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace

std::optional<Edid> parseEdid(std::string_view e) {
  static constexpr unsigned char kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (e.size() < 128 || !std::equal(kHeader, kHeader + 8, reinterpret_cast<const unsigned char*>(e.data()))) {
    return std::nullopt;
  }
  Edid edid;
  const uint16_t maker = static_cast<uint16_t>(at(e, 8) << 8 | at(e, 9));
  for (int shift : {10, 5, 0}) {
    const int letter = (maker >> shift) & 0x1F;
    if (letter >= 1 && letter <= 26) edid.makerCode.push_back(static_cast<char>('A' + letter - 1));
  }
  if (edid.makerCode.size() != 3) edid.makerCode.clear();
  edid.productCode = static_cast<uint16_t>(at(e, 10) | at(e, 11) << 8);
  // EDID 1.4 digital input: bits 6..4 give the bits per primary colour.
  const uint8_t input = at(e, 20);
  if (at(e, 18) == 1 && at(e, 19) >= 4 && (input & 0x80) != 0) {
    static constexpr uint32_t kDepth[8] = {0, 6, 8, 10, 12, 14, 16, 0};
    if (const uint32_t depth = kDepth[(input >> 4) & 0x7]; depth != 0) edid.bitsPerPixel = depth * 3;
  }
  for (size_t o = 54; o < 126; o += 18) {
    if (auto mode = detailedTiming(e, o)) {
      addMode(edid.modes, *mode);
    } else if (at(e, o + 3) == 0xFC) {
      edid.name = descriptorText(e, o);
    }
  }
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
  for (size_t bit = 0; bit < 17; ++bit) {
    const uint8_t byte = at(e, 35 + bit / 8);
    if ((byte >> (7 - bit % 8)) & 1u) addMode(edid.modes, kEstablished[bit]);
  }
  return edid;
}

}  // namespace hvx::hwdesc
