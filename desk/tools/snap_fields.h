#pragma once
// The stored form of the summary-report settings SnapOwner, SnapRating and SnapContent:
// fields between U+00B7 MIDDLE DOT separators ("·a·b·"), and one "1"/"0" flag per section.
#include <string>
#include <vector>

namespace hvx::desk {

inline constexpr const char* kSnapSeparator = "\xC2\xB7";        // U+00B7
// A separator typed inside a field is stored as this look-alike (U+22C5 DOT OPERATOR), so
// the field stays one field and the fields after it keep their places.
inline constexpr const char* kSnapSeparatorInField = "\xE2\x8B\x85";
inline constexpr int kSnapOwnerFields = 13;
inline constexpr int kSnapRatingFields = 20;
inline constexpr int kSnapContentFlags = 20;

// "·" + each field (blanks trimmed, separators inside replaced) + "·".
std::string joinSnapField(const std::vector<std::string>& fields);

// The complete leading fields of a stored value, at most `count`: its first character is the
// opening separator whatever it is; reading stops at the first field without a closing
// separator. An empty field is "".
std::vector<std::string> splitSnapField(const std::string& stored, int count);

// Exactly 20 characters, "1" for a chosen section.
// Defined with the summary report's settings (desk/pages/snapshot).
std::string joinSnapContent(const std::vector<bool>& flags);
// 20 flags: from a 20-character value ("1" chosen, anything else not); otherwise all chosen.
std::vector<bool> splitSnapContent(const std::string& stored);

}  // namespace hvx::desk
