/*
 * Converts the summary-report settings between a list of strings and one stored string.
 * joinSnapField wraps each trimmed field in the separator, splitSnapField reads back at most a
 * given number of closed fields, and splitSnapContent turns a flag string into booleans.
 */
#include "desk/tools/snap_fields.h"

#include <cstring>

#include "runtime/text.h"

namespace hvx::desk {
namespace {

// Bytes of the UTF-8 character that starts at `pos` (1 for a stray byte).
size_t characterLength(const std::string& text, size_t pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  // The length comes from the lead byte's high bits: 0xC2 gives (0xC2 >> 5) == 6, so 2. A
  // continuation byte such as 0xB7 matches no pattern and counts as 1.
  size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return pos + length <= text.size() ? length : 1;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so a replacement that itself contains `from`
  // is not replaced again.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

}  // namespace

std::string joinSnapField(const std::vector<std::string>& fields) {
  std::string stored = kSnapSeparator;
  for (const std::string& field : fields) {
    stored += replaceAll(trimBlanks(field), kSnapSeparator, kSnapSeparatorInField);
    stored += kSnapSeparator;
  }
  return stored;
}

std::vector<std::string> splitSnapField(const std::string& stored, int count) {
  std::vector<std::string> fields;
  if (stored.empty()) return fields;
  const size_t sepLength = std::strlen(kSnapSeparator);
  size_t start = characterLength(stored, 0);   // just after the opening separator
  for (int i = 0; i < count; ++i) {
    const size_t found = stored.find(kSnapSeparator, start);
    if (found == std::string::npos) break;
    fields.push_back(stored.substr(start, found - start));
    start = found + sepLength;
  }
  return fields;
}

std::vector<bool> splitSnapContent(const std::string& stored) {
  std::vector<bool> flags(kSnapContentFlags, true);
  // A value of any other byte length, including an empty one, leaves every section chosen. Any
  // byte other than '1' clears its flag.
  if (stored.size() != kSnapContentFlags) return flags;
  for (int i = 0; i < kSnapContentFlags; ++i) flags[i] = stored[i] == '1';
  return flags;
}

}  // namespace hvx::desk
