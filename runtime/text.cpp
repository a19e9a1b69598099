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

}  // namespace hvx
