#include "runtime/text.h"

namespace hvx {

std::string trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace hvx

namespace hvx {
namespace {

constexpr std::string_view kCut = "...";

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `chars` characters, or npos when the text has no more than that.
std::size_t bytesOfChars(std::string_view text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuationByte(text[i])) continue;
    if (seen == chars) return i;
    ++seen;
  }
  return std::string_view::npos;
}

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, unsigned value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The bytes of the control character that starts at `i` (C0, DEL, C1 or a Unicode line or
// paragraph separator), or 0 when none starts there. The one rule of what counts as a control.
std::size_t controlLength(std::string_view utf8, std::size_t i) {
  const auto c = static_cast<unsigned char>(utf8[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  // U+0080 to U+009F are C2 80 to C2 9F; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  const auto next = [&](std::size_t k) { return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u; };
  if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return 2;
  if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) return 3;
  return 0;
}

}  // namespace

std::string capCharacters(std::string_view utf8, std::size_t maxChars) {
  if (bytesOfChars(utf8, maxChars) == std::string_view::npos) return std::string(utf8);
  const std::size_t keep = maxChars > kCut.size() ? maxChars - kCut.size() : 0;
  std::string out(utf8.substr(0, bytesOfChars(utf8, keep)));
  out.append(kCut.substr(0, std::min(kCut.size(), maxChars)));
  return out;
}

std::string capBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return std::string(utf8);
  std::size_t keep = maxBytes > kCut.size() ? maxBytes - kCut.size() : 0;
  while (keep > 0 && continuationByte(utf8[keep])) --keep;   // never half a character
  std::string out(utf8.substr(0, keep));
  out.append(kCut.substr(0, std::min(kCut.size(), maxBytes)));
  return out;
}

bool hasControls(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (controlLength(utf8, i) != 0) return true;
  return false;
}

std::string showControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (controlLength(utf8, i)) {
      case 0:
        out += static_cast<char>(c);
        break;
      case 1:
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else {
          out += "\\x";
          appendHex(out, c, 2);
        }
        break;
      case 2:
        out += "\\u00";
        appendHex(out, static_cast<unsigned char>(utf8[i + 1]), 2);
        i += 1;
        break;
      default:
        out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 2;
    }
  }
  return out;
}

// Escaping never shortens a text, so whatever lies beyond the cap's length in the original is cut
// anyway; only that much is escaped.
std::string shownCapCharacters(std::string_view utf8, std::size_t maxChars) {
  const std::size_t end = bytesOfChars(utf8, maxChars + 1);
  return capCharacters(showControls(utf8.substr(0, end == std::string_view::npos ? utf8.size() : end)), maxChars);
}

std::string shownCapBytes(std::string_view utf8, std::size_t maxBytes) {
  return capBytes(showControls(utf8.substr(0, std::min(utf8.size(), maxBytes + 1))), maxBytes);
}

}  // namespace hvx
