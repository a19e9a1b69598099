#pragma once
// Small text helpers shared by every module.
#include <string>
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace hvx {

// The text without leading and trailing blanks (the space character only; tabs are kept).
std::string trimBlanks(std::string_view text);

}  // namespace hvx

namespace hvx {

// Text from outside this program, cut to at most `maxChars` characters (UTF-8 code points),
// ending in "..." where it was cut. A caption or a tree node never grows with what a peer sends.
std::string capCharacters(std::string_view utf8, std::size_t maxChars);
// The same, counted in bytes and cut on a character boundary: one line of a log.
std::string capBytes(std::string_view utf8, std::size_t maxBytes);

// Text from outside this program shown, never obeyed: every control character (C0, DEL, C1 and
// the Unicode line and paragraph separators) becomes a visible escape, so a printout, a log or
// a table never gets a line, a row or a terminal command of a peer's making. Line feed, carriage
// return and tab read "\n", "\r" and "\t"; the other C0 controls and DEL "\xNN"; C1 controls
// and the separators "\uNNNN" (hex digits in upper case). A backslash stays as it is, so a path
// such as "C:\" reads as written.
std::string showControls(std::string_view utf8);
// True when the text holds a control character of the rule above: a name with one is refused.
bool hasControls(std::string_view utf8);
// Both rules at once, for a peer's text about to be printed or logged: its control characters
// shown, then cut to at most maxChars characters / maxBytes bytes (escapes count as written).
std::string shownCapCharacters(std::string_view utf8, std::size_t maxChars);
std::string shownCapBytes(std::string_view utf8, std::size_t maxBytes);

// A computer's name as shown, and one line of a log, as long as they may be.
inline constexpr std::size_t kMaxComputerNameChars = 255;
inline constexpr std::size_t kMaxLogLineBytes = 64u * 1024u;

}  // namespace hvx
