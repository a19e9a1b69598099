#pragma once
// The texts written to the session log and the batch log: fixed-width result lines under the
// session log's column heads, and indented comments in lines of at most 77 characters. Shared
// by HalvexDesk's test window and the tested computer's batch log.
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/export.h"

namespace hvxtest {

// Column layout of a result line (characters, counted from 1).
inline constexpr std::size_t kLogNameWidth = 45;      // columns 3-47
inline constexpr std::size_t kLogNameMaxLength = 44;  // longer names are cut to this
inline constexpr std::size_t kLogResultWidth = 10;    // columns 48-57
inline constexpr std::size_t kLogCommentIndent = 6;
inline constexpr std::size_t kLogCommentLineLength = 77;

// "  " + name (its controls shown as runtime/text.h shows them, cut to 44, padded to 45) +
// result (padded to 10) + start "HH:MM:SS" + "   " + end "HH:MM:SS" + CR LF. The writer adds its
// own CR LF, so an empty line follows in the file.
HVX_EXPORT std::string sessionLogResultLine(const std::string& name, const std::string& result,
                                            const hvx::DateTime& start, const hvx::DateTime& end);

// The message in lines of six blanks and at most 71 of its characters, joined by CR LF; no line
// end of its own at the end. Its own line ends and other controls are shown as runtime/text.h
// shows a peer's text ("\r", "\n", "\u2028", ...), whatever its source, and every line keeps
// the blanks, so no part of a message lines up under the result columns the way a result
// line's test name does, nor starts a line of its own.
HVX_EXPORT std::string sessionLogComment(const std::string& message);

// Characters of UTF-8 text (a byte that does not continue a sequence starts a character).
HVX_EXPORT std::size_t utf8Length(std::string_view text);
// The first `count` characters of UTF-8 text (all of it when shorter).
HVX_EXPORT std::string utf8Prefix(const std::string& text, std::size_t count);

}  // namespace hvxtest
