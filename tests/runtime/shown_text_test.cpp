// A peer's text shown, never obeyed: every control character becomes a visible escape, so no
// line, row or terminal command of the peer's making reaches a printout, and the caps still hold
// once the escapes are written.
#include <gtest/gtest.h>

#include "runtime/text.h"

namespace hvx {
namespace {

TEST(ShownText, ControlCharactersBecomeVisibleEscapes) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"ctl\n-> 3 connect answer: forged", "ctl\\n-> 3 connect answer: forged"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"\x1B[2Jwiped", "\\x1B[2Jwiped"},
      {"del\x7F", "del\\x7F"},
      {"next line\xC2\x85here", "next line\\u0085here"},                       // C1 NEL
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},           // separators
      {"C:\\ caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6", "C:\\ caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6"},   // kept as written
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string shown = showControls(c.text);
    EXPECT_EQ(shown, c.shown);
    for (char ch : shown) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << shown;
  }
}

TEST(ShownText, CapsCountTheEscapesAsWritten) {
  EXPECT_EQ(shownCapCharacters("ab\ncd", 10), "ab\\ncd");
  EXPECT_EQ(shownCapCharacters("ab\ncd", 5), "ab...");
  EXPECT_EQ(shownCapBytes("\n\n\n\n", 8), "\\n\\n\\n\\n");
  EXPECT_EQ(shownCapBytes("\n\n\n\n\n", 8), "\\n\\n\\...");
  // A megabyte of line feeds gives one capped line, whatever the cap.
  const std::string huge(1000000, '\n');
  const std::string line = shownCapBytes(huge, kMaxLogLineBytes);
  EXPECT_EQ(line.size(), kMaxLogLineBytes);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const std::string name = shownCapCharacters(huge, kMaxComputerNameChars);
  EXPECT_EQ(name.size(), kMaxComputerNameChars);
  EXPECT_EQ(name.substr(kMaxComputerNameChars - 3), "...");
  // A character the byte cap would split is left out whole.
  EXPECT_EQ(shownCapBytes("abcdef\xC3\xA9", 6), "abc...");
}

}  // namespace
}  // namespace hvx
