/*
 * Splits and joins the stored report settings. Splitting moves a cursor from separator to
 * separator and keeps the text between each pair; joining writes the opening separator, then each
 * trimmed field followed by one separator. SnapContent is read and written as a fixed string of
 * twenty flag characters.
 */
#include "desk/pages/snapshot/snapshot_settings.h"

namespace hvx::desk {
namespace {

// Length in bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
size_t charLength(unsigned char lead) {
  // Lead bytes F0-F7 start four bytes, E0-EF three and C0-DF two; F8 and above and the
  // continuation bytes 80-BF count as one.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string trimBlanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string joinFields(const std::vector<std::string>& fields, size_t count) {
  std::string out(kSnapSeparator);
  for (size_t i = 0; i < count; ++i) {
    std::string field = i < fields.size() ? trimBlanks(fields[i]) : std::string();
    for (size_t at = field.find(kSnapSeparator); at != std::string::npos; at = field.find(kSnapSeparator, at + 1))
      field.replace(at, kSnapSeparator.size(), ".");
    out += field;
    out += kSnapSeparator;
  }
  return out;
}

}  // namespace

std::vector<std::string> splitSnapLeadingFields(std::string_view stored, size_t count) {
  std::vector<std::string> fields;
  if (stored.empty()) return fields;
  // The cursor stands on the opening separator, whatever character that is.
  size_t cursor = 0;
  // The opener's UTF-8 length is used so that a multi-byte opener is skipped whole: a stored "·"
  // skips two bytes, an "x" one.
  size_t cursorLength = charLength(static_cast<unsigned char>(stored[0]));
  for (size_t i = 0; i < count; ++i) {
    const size_t from = cursor + cursorLength;
    const size_t next = stored.find(kSnapSeparator, from);
    if (next == std::string_view::npos) break;
    // For "·Ann··" with count 2: from 2, next 5 gives "Ann"; then cursor 5, from 7, next 7 gives
    // "".
    fields.emplace_back(stored.substr(from, next - from));
    cursor = next;
    cursorLength = kSnapSeparator.size();
  }
  return fields;
}

std::optional<std::vector<std::string>> splitSnapFields(std::string_view stored, size_t count) {
  std::vector<std::string> fields = splitSnapLeadingFields(stored, count);
  if (fields.size() < count) return std::nullopt;
  return fields;
}

std::optional<std::vector<std::string>> splitSnapOwner(std::string_view stored) {
  return splitSnapFields(stored, kSnapOwnerFields);
}

std::optional<std::vector<std::string>> splitSnapRating(std::string_view stored) {
  auto fields = splitSnapFields(stored, kSnapRatingFields);
  if (fields)
    for (std::string& field : *fields)
      if (field.empty()) field = "0";
  return fields;
}

size_t countSnapSeparators(std::string_view stored) {
  size_t count = 0;
  for (size_t at = stored.find(kSnapSeparator); at != std::string_view::npos;
       at = stored.find(kSnapSeparator, at + kSnapSeparator.size()))
    ++count;
  return count;
}

std::string joinSnapOwner(const std::vector<std::string>& fields) { return joinFields(fields, kSnapOwnerFields); }
std::string joinSnapRating(const std::vector<std::string>& fields) { return joinFields(fields, kSnapRatingFields); }

std::string joinSnapContent(const std::vector<bool>& ticked) {
  std::string out;
  for (size_t i = 0; i < kSnapContentFlags; ++i) out += i < ticked.size() && ticked[i] ? '1' : '0';
  return out;
}

std::vector<bool> splitSnapContent(std::string_view stored) {
  std::vector<bool> boxes(kSnapContentFlags, true);
  // A wrong length discards the stored value entirely rather than reading part of it.
  if (stored.size() != kSnapContentFlags) return boxes;
  for (size_t i = 0; i < kSnapContentFlags; ++i) boxes[i] = stored[i] == '1';
  return boxes;
}

std::string snapContentFlag(std::string_view stored, size_t position) {
  // Position 0 falls outside the 1-based range and gives "".
  if (position == 0 || position > stored.size()) return "";
  return std::string(1, stored[position - 1]);
}

}  // namespace hvx::desk
