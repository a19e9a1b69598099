/*
 * Rewrites arbitrary bytes into text that XML 1.0 accepts. decodeOne reads one UTF-8 sequence at a
 * time. sanitizeText replaces each undecodable byte with U+FFFD and resumes one byte later, and
 * isXmlChar filters out decoded code points that XML forbids.
 */
#include "platform/xml/xml_text.h"

#include <cstdint>

namespace hvx::xml {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool isXmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp <= 0x10FFFF;
}

// Length of the valid UTF-8 sequence at the start of text and its code point; 0 when the
// first byte does not start one.
size_t decodeOne(std::string_view text, uint32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // Lead bytes 0xC0 and 0xC1 are excluded because they could only encode values below 0x80. For
    // example, C3 A9 gives (0x03<<6)|0x29 = 0xE9.
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // minimum rejects overlong forms such as E0 80 80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string sanitizeText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  while (!raw.empty()) {
    uint32_t cp = 0;
    const size_t length = decodeOne(raw, cp);
    if (length == 0) {
      out += kReplacement;
      // Skipping only the one bad byte lets a valid sequence right after it still decode.
      raw.remove_prefix(1);
      continue;
    }
    if (isXmlChar(cp)) out.append(raw.substr(0, length));
    raw.remove_prefix(length);
  }
  return out;
}

}  // namespace hvx::xml
