// Session-log lines: the fixed-width result line under the log's column heads, and comments
// in lines of six blanks and at most 77 characters.
#include <gtest/gtest.h>

#include <string>

#include "desk/main/session_log.h"
#include "testlib/log/log_lines.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvxtest;

namespace {

const DateTime kStart{2024, 3, 7, 9, 5, 1};
const DateTime kEnd{2024, 3, 7, 14, 30, 59};

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

struct NameCase {
  std::size_t length;
  std::size_t shown;   // characters of the name that reach the line
};

class ResultLineNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResultLineNames, NameIsCutTo44AndPaddedTo45) {
  const std::string name = letters(GetParam().length);
  const std::string line = sessionLogResultLine(name, "Failed", kStart, kEnd);
  const std::string expected = "  " + name.substr(0, GetParam().shown) +
                               std::string(45 - GetParam().shown, ' ') + "Failed    " + "09:05:01" + "   " +
                               "14:30:59" + "\r\n";
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.size(), 76u + 2u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ResultLineNames,
                         ::testing::Values(NameCase{0, 0}, NameCase{9, 9}, NameCase{44, 44}, NameCase{45, 44},
                                           NameCase{46, 44}, NameCase{120, 44}));

TEST(ResultLine, FortyFourCharacterNameIsFollowedByOneBlank) {
  const std::string name(44, 'N');
  const std::string line = sessionLogResultLine(name, "OK", kStart, kEnd);
  EXPECT_EQ(line.substr(2, 44), name);
  EXPECT_EQ(line.substr(46, 3), " OK");
}

TEST(ResultLine, ValuesStartUnderTheHeaderLabels) {
  // The header's label line is the fourth line of the header the program writes at start.
  const std::string header = sessionLogHeader(kStart);
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) from = header.find("\r\n", from) + 2;
  const std::string labels = header.substr(from, header.find("\r\n", from) - from);
  ASSERT_EQ(labels.rfind("| Test Name", 0), 0u) << labels;

  const std::string line = sessionLogResultLine("Memory walking ones", "Aborted", kStart, kEnd);
  EXPECT_EQ(line.find("Memory"), labels.find("Test Name"));
  EXPECT_EQ(line.find("Aborted"), labels.find("Result"));
  EXPECT_EQ(line.find("09:05:01"), labels.find("Start"));
  EXPECT_EQ(line.find("14:30:59"), labels.find("End"));
}

TEST(ResultLine, CharactersNotBytesCountForCuttingAndPadding) {
  std::string name;
  for (int i = 0; i < 50; ++i) name += "\xC3\xA9";   // é, two bytes each
  const std::string line = sessionLogResultLine(name, "OK", kStart, kEnd);
  std::string shown;
  for (int i = 0; i < 44; ++i) shown += "\xC3\xA9";
  EXPECT_EQ(line, "  " + shown + " " + "OK        09:05:01   14:30:59\r\n");
  EXPECT_EQ(utf8Length(line), 78u);
}

struct CommentCase {
  std::size_t length;
  std::vector<std::size_t> lineLengths;   // characters of each line of the text
};

class CommentBreaks : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentBreaks, EveryLineIsSixBlanksAndAtMost71Characters) {
  const std::string message = letters(GetParam().length);
  const std::string text = sessionLogComment(message);

  std::vector<std::size_t> lengths;
  std::string rebuilt;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", from);
    const std::string piece = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    lengths.push_back(piece.size());
    EXPECT_EQ(piece.substr(0, 6), "      ") << piece;
    rebuilt += piece.substr(6);
    if (end == std::string::npos) break;
    from = end + 2;
  }
  EXPECT_EQ(lengths, GetParam().lineLengths);
  EXPECT_EQ(rebuilt, message);   // nothing lost or added but the breaks and the blanks
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CommentBreaks,
    ::testing::Values(CommentCase{0, {6}}, CommentCase{1, {7}}, CommentCase{71, {77}}, CommentCase{72, {77, 7}},
                      CommentCase{142, {77, 77}}, CommentCase{143, {77, 77, 7}},
                      CommentCase{300, {77, 77, 77, 77, 22}}));

TEST(Comment, SeventyTwoCharactersBreakAfterTheSeventyFirst) {
  const std::string message = letters(72);
  EXPECT_EQ(sessionLogComment(message), "      " + message.substr(0, 71) + "\r\n      " + message.substr(71));
}

TEST(Comment, CharactersNotBytesCountForTheBreak) {
  std::string message;
  for (int i = 0; i < 72; ++i) message += "\xC3\xA9";   // é, two bytes each
  const std::string text = sessionLogComment(message);
  EXPECT_EQ(text, "      " + message.substr(0, 142) + "\r\n      " + message.substr(142));
}

// A text's own line ends and other controls are shown as runtime/text.h shows a peer's text,
// whatever the source: a comment or a test name never starts a line of its own.
TEST(ShownControls, CommentsAndNamesShowTheirControlsAndNeverBreakALine) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"disk\r\nlabel", "disk\\r\\nlabel"},         {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},                             {"page\fbreak", "page\\x0Cbreak"},
      {"next\xC2\x85line", "next\\u0085line"},      {"line\xE2\x80\xA8separator", "line\\u2028separator"},
      {"para\xE2\x80\xA9graph", "para\\u2029graph"}, {"C:\\ tab\there", "C:\\ tab\\there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sessionLogComment(c.text), std::string("      ") + c.shown);
    const std::string line = sessionLogResultLine(c.text, "OK", kStart, kEnd);
    EXPECT_EQ(line.substr(2, std::string(c.shown).size()), c.shown);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(utf8Length(line), 78u);
  }
}

}  // namespace
