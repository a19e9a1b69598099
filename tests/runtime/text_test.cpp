// Cutting text that came from outside: the limit holds in characters or bytes, the cut is
// marked with "...", and a character is never split.
#include <gtest/gtest.h>

#include "runtime/text.h"

namespace hvx {
namespace {

TEST(CapText, CharactersAndBytesWithTheCutMarked) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string byChars;
    std::string byBytes;
  };
  const std::string e = "\xC3\xA9";   // é, two bytes
  const Case cases[] = {
      {"", 5, "", ""},
      {"abcde", 5, "abcde", "abcde"},
      {"abcdef", 5, "ab...", "ab..."},
      {e + e + e + e + e, 5, e + e + e + e + e, "\xC3\xA9..."},   // 10 bytes: only bytes cut
      {e + e + e + e + e + e, 5, e + e + "...", "\xC3\xA9..."},
      {"ab" + e + "cdef", 6, "ab" + e + "...", "ab..."},        // never half of é
      {"abcdef", 2, "..", ".."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capCharacters(c.text, c.limit), c.byChars) << c.text;
    EXPECT_EQ(capBytes(c.text, c.limit), c.byBytes) << c.text;
  }
}

TEST(CapText, AMegabyteNameBecomesAComputerNameAndALogLine) {
  const std::string huge(1000000, 'n');
  const std::string name = capCharacters(huge, kMaxComputerNameChars);
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name.substr(252), "...");
  const std::string line = capBytes(huge, kMaxLogLineBytes);
  EXPECT_EQ(line.size(), 65536u);
  EXPECT_EQ(line.substr(65533), "...");
}

}  // namespace
}  // namespace hvx
