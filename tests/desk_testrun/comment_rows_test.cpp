// A comment's text comes from testers, from local names (a file on a medium, a device) and from
// the tested computer. However it is made, none of its lines in the session log or the batch log
// reads as a result row: its own line ends are shown, never obeyed, and every line keeps the
// comment's six blanks, so no text reaches the Test Name column at column 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desk/testrun/batch_log.h"
#include "desk/testrun/log_failure_notice.h"
#include "desk/testrun/session_log_writer.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/log_lines.h"
#include "test_support.h"

using namespace hvx;
using namespace hvx::desk;
using namespace hvx::desk::testing;

namespace {

const std::string kRow = "  Memory test: Walking ones (forged row)       OK        12:00:00   12:00:01";

// The line ends a reader of the log may break a line at: CR LF, CR or LF alone, vertical tab,
// form feed, NEL and the Unicode line and paragraph separators.
const std::vector<std::string>& lineEnds() {
  static const std::vector<std::string> ends = {"\r\n", "\r",       "\n",           "\v",
                                                "\f",   "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  return ends;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t endLength = 0;
    for (const std::string& end : lineEnds()) {
      if (text.compare(at, end.size(), end) == 0) {
        endLength = end.size();
        break;
      }
    }
    if (endLength == 0) {
      ++at;
      continue;
    }
    lines.push_back(text.substr(from, at - from));
    at += endLength;
    from = at;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A result row as a reader finds it under the log's column heads: 76 characters, the test name
// from column 3, and the start and end stamps at columns 58 and 69.
bool readsAsResultRow(const std::string& line) {
  if (hvxtest::utf8Length(line) != 76 || line.rfind("  ", 0) != 0 || line[2] == ' ') return false;
  const std::string stamps = line.substr(line.size() - 19);
  static const std::string kShape = "00:00:00   00:00:00";
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0' ? !isDigit(stamps[i]) : stamps[i] != kShape[i]) return false;
  }
  return true;
}

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Texts that would put a row of their making on a line of their own, or line up under the
// columns: the row after a filler that fills the first line, after fillers one character off
// and two lines long, after characters of two bytes, rows cut to fit the comment's blanks, and
// the row after a line end of the text's own, of every kind, at the start and after a filler.
const std::vector<std::string>& forgingTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all = {
        std::string(71, 'x') + kRow,
        std::string(70, 'x') + kRow,
        std::string(72, 'x') + kRow,
        std::string(142, 'x') + kRow,
        repeated("\xC3\xA9", 71) + kRow,
        kRow,
        kRow.substr(2),
        std::string(71, 'x') + kRow.substr(2),
        std::string(71, 'x') + kRow.substr(4) + kRow,
        std::string(71, 'x') + "    " + kRow,
        "disk label\r\n" + kRow + "\r\n",
        "\r\n\r\n" + kRow + "\r\n\r\n",
    };
    for (const std::string& end : lineEnds()) {
      all.push_back("file name" + end + kRow);
      all.push_back(std::string(65, 'x') + end + kRow + end);
    }
    return all;
  }();
  return texts;
}

void expectNoResultRow(const std::string& text) {
  for (const std::string& line : linesOf(text)) {
    EXPECT_FALSE(readsAsResultRow(line)) << "[" << line << "]";
    EXPECT_EQ(line.substr(0, 6), "      ") << "[" << line << "]";
    EXPECT_LE(hvxtest::utf8Length(line), 77u) << "[" << line << "]";
  }
}

TEST(CommentRows, TheRowOfTheCheckIsARowAndNoCommentLineIs) {
  ASSERT_TRUE(readsAsResultRow(kRow));
  ASSERT_TRUE(readsAsResultRow(hvxtest::sessionLogResultLine("Memory test: Walking ones", "OK", runStart(), runStart())
                                   .substr(0, 76)));
  for (const std::string& text : forgingTexts()) {
    SCOPED_TRACE(text);
    expectNoResultRow(hvxtest::sessionLogComment(text));
  }
}

// Through the test window's writer: the session log and the batch log of a batch run get the
// comments, no row of their making, and the batch log, once a test's result follows, stays one
// of ours.
TEST(CommentRows, NeitherLogGetsARowFromAComment) {
  const std::filesystem::path folder = scratchFolder("CommentRows");
  const std::filesystem::path session = folder / "SessionLog.log.txt";
  const std::filesystem::path batch = folder / "batch.txt";
  SteppedClock clock(runStart());
  ScopedClock scoped(clock);
  batchLogState() = BatchLogState{true, true, true, batch.string()};
  ASSERT_EQ(BeginBatchLogRun(), std::nullopt);
  {
    SessionLogWriter writer(session.string());
    writer.startRun(clock.now());
    for (const std::string& text : forgingTexts()) writer.LogComment(text);
    writer.LogTest("Memory test: Walking ones", "OK");
    EXPECT_FALSE(writer.hadFailure()) << logFailureNotice(writer.takeFailures());
  }
  EndBatchLogRun();
  batchLogState() = BatchLogState{};
  const std::string result =
      hvxtest::sessionLogResultLine("Memory test: Walking ones", "OK", runStart(), runStart()) + "\r\n";
  for (const std::filesystem::path& log : {session, batch}) {
    SCOPED_TRACE(log.string());
    const std::string text = readFile(log);
    ASSERT_GT(text.size(), result.size());
    ASSERT_EQ(text.substr(text.size() - result.size()), result);   // the test's own row, last
    expectNoResultRow(text.substr(0, text.size() - result.size()));
  }
  EXPECT_TRUE(hvxtest::isBatchLogText(readFile(batch)));
}

}  // namespace
