/*
 * Converts text between UTF-8 and Windows-1252 bytes. utf8ToWindows1252 walks the input one code
 * point at a time with decodeOne and maps each through toByte. windows1252ToUtf8 maps each byte
 * back through the same kHighControls table and encodes it with appendUtf8. The table is the only
 * state both directions share, so changing an entry changes both.
 */
#include "runtime/ansi_text.h"

#include <array>

namespace hvx {
namespace {

// Code points of the bytes 0x80-0x9F; 0 where the code page defines none.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at `i`; invalid input gives U+FFFD and moves one byte.
char32_t decodeOne(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  int extra = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // If the continuation bytes would run past the end, the result is U+FFFD. Only the lead byte is
  // consumed, so the remaining bytes are decoded on their own.
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which toByte
    // then writes as the single byte 0xE9.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms, values past U+10FFFF and surrogates are rejected. C0 80 decodes to 0, below
  // the two-byte minimum 0x80, so it yields U+FFFD. The following 0x80, read alone as a lead byte,
  // then yields another.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

char toByte(char32_t cp) {
  // A code point from 0x80 to 0x9F finds no table entry, because every nonzero entry is above
  // 0xFF, so it becomes '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t k = 0; k < kHighControls.size(); ++k)
    if (kHighControls[k] != 0 && kHighControls[k] == cp) return static_cast<char>(0x80 + k);
  return '?';
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // Only one- to three-byte forms are written. Every value windows1252ToUtf8 passes is either at
    // most 0xFF or a table entry, and all of these are below 0x10000.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = decodeOne(utf8, i);
    // A character outside the basic plane is two UTF-16 units, so two bytes.
    if (cp > 0xFFFF) out += "??";
    else out.push_back(toByte(cp));
  }
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] != 0) appendUtf8(out, kHighControls[c - 0x80]);
    else appendUtf8(out, c);
  }
  return out;
}

}  // namespace hvx
