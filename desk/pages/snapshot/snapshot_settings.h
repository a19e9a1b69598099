#pragma once
// The stored form of the summary-report settings SnapOwner, SnapRating and SnapContent, read
// and written in this one place: the report splits them, the Options dialog joins them.
//
// SnapOwner and SnapRating are lists of fields, each field followed by a U+00B7 MIDDLE DOT and
// the whole list opened by one more: "·Ann··Main St·" holds "Ann", "" and "Main St". The first
// character is taken as the opening separator whatever it is. SnapContent is one "1" or "0" per
// report section.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::desk {

inline constexpr std::string_view kSnapSeparator = "\u00B7";   // UTF-8 of U+00B7
inline constexpr size_t kSnapOwnerFields = 13;
inline constexpr size_t kSnapRatingFields = 20;
inline constexpr size_t kSnapContentFlags = 20;

// The complete fields at the start of a stored list, at most `count`: reading stops at the first
// field without a closing separator. The Options dialog shows these even from a short list.
std::vector<std::string> splitSnapLeadingFields(std::string_view stored, size_t count);

// The first `count` fields of a stored list; nullopt when the list holds fewer separators than
// that (the fields found so far are of no use to the report). Text after the last field needed
// is ignored; fields are not trimmed.
std::optional<std::vector<std::string>> splitSnapFields(std::string_view stored, size_t count);

// SnapOwner's 13 fields (an empty field stays empty) and SnapRating's 20 (an empty field reads
// as "0").
std::optional<std::vector<std::string>> splitSnapOwner(std::string_view stored);
std::optional<std::vector<std::string>> splitSnapRating(std::string_view stored);

// How many separators a stored list holds (for the warning that says what is missing).
size_t countSnapSeparators(std::string_view stored);

// The stored form of the fields typed in the Options dialog: the opening separator, then each
// field with its surrounding blanks removed and one separator. A field that itself holds the
// separator would split into two when read back and shift every later field, so each U+00B7
// inside a field is written as a plain full stop.
std::string joinSnapOwner(const std::vector<std::string>& fields);    // 13 fields, 14 separators
std::string joinSnapRating(const std::vector<std::string>& fields);   // 20 fields, 21 separators

// SnapContent from the twenty report check boxes, and the boxes from SnapContent: a stored
// value that is not exactly 20 characters ticks every box.
std::string joinSnapContent(const std::vector<bool>& ticked);
std::vector<bool> splitSnapContent(std::string_view stored);

// The character at 1-based position `position` of SnapContent, "" past its end.
std::string snapContentFlag(std::string_view stored, size_t position);

}  // namespace hvx::desk
