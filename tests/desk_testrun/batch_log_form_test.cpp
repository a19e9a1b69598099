// Which files are batch logs of this program: every line of the whole file is one the log writer
// makes, and it holds a result line, which only the writer makes, or nothing but empty lines. A
// document of the user's that a batch file names is refused, neither emptied nor appended to,
// however it is indented; a log in the form the program writes now or wrote before, its last
// text cut short included, goes on, and is re-written only when the program's record shows it
// wrote it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testlib/log/batch_log_form.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "test_support.h"

using namespace hvx;
using namespace hvx::desk::testing;
namespace fs = std::filesystem;

namespace {

const std::string kNotOurs = "it is not a batch log of this program";
const std::string kNoRecord = "this program has no record of writing it";

std::optional<std::string> refusal(const std::string& path, hvxtest::BatchLogUse use) {
  const auto refused = hvxtest::batchLogRefusal(path, use);
  return refused ? std::optional<std::string>(refused->why) : std::nullopt;
}

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string resultLine(const std::string& name, const std::string& result) {
  return hvxtest::sessionLogResultLine(name, result, runStart(), runStart());
}

// What the writer leaves for one text: the text and its CR LF.
std::string written(const std::string& text) { return text + "\r\n"; }

// Documents whose every line has the comment's form: six blanks before each line, or a chain of
// lines of at most 77 characters after one of exactly 77.
std::string sixBlankLetter() {
  return "      Dear Ana,\r\n\r\n      the figures are attached.\r\n      Yours, Ben\r\n";
}
std::string recordsUnderAnIndentedLine() {
  std::string records = "      " + std::string(71, '=') + "\r\n";
  for (int i = 1; i <= 20; ++i) {
    const std::string number = std::to_string(i);
    records += "REC" + std::string(74 - number.size(), '.') + number + "\r\n";   // 77 characters
  }
  return records + "end of records\r\n";
}

// A log another program was writing: a heading in six blanks, then its own lines.
std::string anotherProgramsLog() {
  std::string log = "      BACKUP JOURNAL\r\n";
  for (int i = 1; i <= 28; ++i) log += "12:00:" + std::to_string(10 + i) + " copied file " + std::to_string(i) + "\r\n";
  return log;
}

class BatchLogFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

  std::string put(const std::string& name, const std::string& content) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path.string();
  }

  // Refused before the run, by the re-write at the run's start and by every line; the file
  // keeps every byte.
  void expectRefusedAndKept(const std::string& path, const std::string& content, const std::string& why) {
    EXPECT_EQ(refusal(path, hvxtest::BatchLogUse::kAppend), why);
    EXPECT_EQ(refusal(path, hvxtest::BatchLogUse::kRewrite), why);
    std::string error;
    EXPECT_FALSE(hvxtest::emptyBatchLog(path, &error));
    EXPECT_EQ(error, "cannot use " + path + " as the batch log: " + why);
    EXPECT_FALSE(hvxtest::appendBatchLogLine(path, resultLine("Memory", "OK"), &error));
    EXPECT_EQ(error, "cannot use " + path + " as the batch log: " + why);
    EXPECT_EQ(readFile(path), content);
  }

  fs::path folder_;
};

// Documents a batch file may name, each of a shape that opens the way a batch log does.
TEST_F(BatchLogFiles, ADocumentOfTheUsersIsRefusedAndKept) {
  const struct {
    const char* what;
    std::string content;
  } documents[] = {
      {"a report with an indented title",
       "      QUARTERLY REPORT\r\n\r\nSales rose 4% over the quarter.\r\nCosts fell.\r\n"},
      {"an indented list", "      - bread\r\n      - milk\r\n        with honey\r\n\r\nBring it home by six.\r\n"},
      {"a letter opening with empty lines and an indented heading",
       "\r\n\r\n      Dear Ana,\r\n\r\nthe figures are attached.\r\n"},
      {"a fixed-width report", "      Region   Q1     Q2\r\n      North    12     14\r\n      South     9     11\r\nTotal 46\r\n"},
      {"4 KiB of empty lines, then text", repeated("\r\n", 2048) + "Notes\r\n"},
      {"another program's log", anotherProgramsLog()},
      {"a comment line not ended", "      an indented line"},
      {"an indented line with a Unix line end", "      indented\n"},
      {"a result line without its empty line", resultLine("Memory", "OK") + "Minutes\r\n"},
      {"a letter indented six blanks", sixBlankLetter()},
      {"a quoted block", "      > Can you send the figures?\r\n      > Thanks\r\n\r\n      Here they are.\r\n"},
      {"fixed-width records under one indented line", recordsUnderAnIndentedLine()},
      {"a chain of lines after a 77-character line",
       "      " + std::string(71, 'a') + "\r\n" + std::string(77, 'b') + "\r\n" + std::string(77, 'c') + "\r\nbye\r\n"},
      {"only comments, as a letter", written(hvxtest::sessionLogComment("Dear Ana, the figures are attached."))},
      {"a 77-character line that is no comment, then a short line",
       std::string(77, 'x') + "\r\n" + std::string(10, 'y') + "\r\n"},
      {"a line longer than 77 characters after a full comment line",
       "      " + std::string(71, 'x') + "\r\n" + std::string(78, 'y') + "\r\n"},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(hvxtest::isBatchLogText(d.content));
    expectRefusedAndKept(put("report.txt", d.content), d.content, kNotOurs);
  }
}

// The whole file counts: a document line far past the first pieces read is found.
TEST_F(BatchLogFiles, ALogOfOursWithADocumentLineAtItsEndIsRefused) {
  std::string log;
  while (log.size() < 300 * 1024) log += written(hvxtest::sessionLogComment(std::string(150, 'c'))) + written(resultLine("Memory", "OK"));
  ASSERT_TRUE(hvxtest::isBatchLogText(log));
  const std::string tampered = log + "Sales rose 4% over the quarter.\r\n";
  expectRefusedAndKept(put("long.txt", tampered), tampered, kNotOurs);
}

TEST_F(BatchLogFiles, ADocumentThroughALinkIsRefusedAndKept) {
  for (const std::string& document :
       {std::string("      QUARTERLY REPORT\r\n\r\nSales rose 4% over the quarter.\r\n"), sixBlankLetter()}) {
    SCOPED_TRACE(document);
    fs::remove(folder_ / "log.txt");
    const std::string target = put("report.txt", document);
    fs::create_symlink(target, folder_ / "log.txt");
    expectRefusedAndKept((folder_ / "log.txt").string(), document, kNotOurs);
    EXPECT_EQ(readFile(target), document);
  }
}

// As root every file can be opened: the content alone keeps another user's file safe.
TEST_F(BatchLogFiles, AnotherUsersPrivateFileIsRefusedAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  const std::string report = "      QUARTERLY REPORT\r\n\r\nSales rose 4% over the quarter.\r\nCosts fell.\r\n";
  const std::string path = put("private.txt", report);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  expectRefusedAndKept(path, report, kNotOurs);
}

// A link under the log's name whose target is missing: writing through it would make a file
// elsewhere, and creating one in its place is impossible, so it is refused before the run.
TEST_F(BatchLogFiles, ALinkThatLeadsNowhereIsRefusedBeforeTheRun) {
  const fs::path link = folder_ / "log.txt";
  fs::create_symlink(folder_ / "gone" / "target.txt", link);
  const std::string why = "it is a link that leads nowhere";
  EXPECT_EQ(refusal(link.string(), hvxtest::BatchLogUse::kRewrite), why);
  std::string error;
  EXPECT_FALSE(hvxtest::emptyBatchLog(link.string(), &error));
  EXPECT_EQ(error, "cannot use " + link.string() + ": " + why);
  EXPECT_FALSE(hvxtest::appendBatchLogLine(link.string(), "      a comment", &error));
  EXPECT_EQ(error, "cannot use " + link.string() + ": " + why);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
}

// Logs in the writer's form, as it writes now and as older versions wrote (a comment's rest
// after 77 characters on lines of its own, without blanks), made by hand: lines are added to
// them, but only an empty one is re-written (nothing in it to lose), since no record shows the
// program wrote the others. Once the program has emptied a log, it re-writes it again.
TEST_F(BatchLogFiles, ALogInTheWritersFormIsAppendedToAndReWrittenOnlyWhenTheProgramWroteIt) {
  std::string olderComment = "      " + std::string(71, 'a') + "\r\n" + std::string(77, 'b') + "\r\n" + "      tail";
  const struct {
    const char* what;
    std::string content;
  } logs[] = {
      {"an empty file", ""},
      {"empty texts of a run", "\r\n\r\n"},
      {"results and comments",
       written(hvxtest::sessionLogComment("Core 2 was skipped")) + written(resultLine("Processor cache", "Failed")) +
           written(hvxtest::sessionLogComment(std::string(300, 'x'))) + written("") +
           written(resultLine("Processor branch", "Aborted"))},
      {"a comment shaped like a result line",
       written(hvxtest::sessionLogComment(std::string(41, 'n') + "OK        12:00:00   12:00:01")) +
           written(resultLine("Memory", "OK"))},
      {"a comment in the older form", written(olderComment) + written(resultLine("Memory", "OK"))},
      {"an older comment whose rest starts with six blanks",
       written(resultLine("Memory", "OK")) +
           written("      " + std::string(71, 'a') + "\r\n" + "      " + std::string(71, 'b') + "\r\n" + "x")},
      {"a comment of characters of two bytes",
       written(hvxtest::sessionLogComment(repeated("\xC3\xA9", 200))) + written(resultLine("Memory", "OK"))},
      {"many runs appended", repeated(written("") + written(hvxtest::sessionLogComment(std::string(100, 'r'))) +
                                          written(resultLine("Memory test: Walking ones", "OK")), 3000)},
  };
  const std::string next = hvxtest::sessionLogComment("next run");
  for (const auto& l : logs) {
    SCOPED_TRACE(l.what);
    EXPECT_TRUE(hvxtest::isBatchLogText(l.content));
    const std::string path = put("batch-" + std::to_string(&l - logs) + ".txt", l.content);
    EXPECT_EQ(refusal(path, hvxtest::BatchLogUse::kAppend), std::nullopt);
    const std::optional<std::string> rewrite = l.content.empty() ? std::nullopt : std::optional(kNoRecord);
    EXPECT_EQ(refusal(path, hvxtest::BatchLogUse::kRewrite), rewrite);
    std::string error;
    EXPECT_TRUE(hvxtest::appendBatchLogLine(path, next, &error)) << error;
    EXPECT_EQ(readFile(path), l.content + written(next));
    if (rewrite) {
      EXPECT_FALSE(hvxtest::emptyBatchLog(path, &error));
      // Empty lines and a comment, made partly by hand: no form, run or record shows it ours.
      const bool ours = hvxtest::isBatchLogText(readFile(path));
      EXPECT_EQ(error, ours ? "cannot re-write " + path + ": " + *rewrite
                            : "cannot use " + path + " as the batch log: it is not a batch log of this program");
      EXPECT_EQ(readFile(path), l.content + written(next));
      continue;
    }
    EXPECT_TRUE(hvxtest::emptyBatchLog(path, &error)) << error;
    EXPECT_EQ(readFile(path), "");
    EXPECT_TRUE(hvxtest::appendBatchLogLine(path, next, &error)) << error;
    EXPECT_TRUE(hvxtest::emptyBatchLog(path, &error)) << error;
    EXPECT_EQ(readFile(path), "");
  }
}

// The log is known line after line of a run without being read whole each time; a change
// made by someone else between two lines is still found.
TEST_F(BatchLogFiles, ALineAddedBySomeoneElseBetweenTwoLinesIsFound) {
  const std::string path = (folder_ / "batch.txt").string();
  ASSERT_TRUE(hvxtest::emptyBatchLog(path));
  ASSERT_TRUE(hvxtest::appendBatchLogLine(path, resultLine("Memory", "OK")));
  ASSERT_TRUE(hvxtest::appendBatchLogLine(path, hvxtest::sessionLogComment("Core 2 was skipped")));
  std::ofstream(path, std::ios::binary | std::ios::app) << "Sales rose 4% over the quarter.\r\n";
  const std::string before = readFile(path);
  std::string error;
  EXPECT_FALSE(hvxtest::appendBatchLogLine(path, hvxtest::sessionLogComment("more"), &error));
  EXPECT_EQ(error, "cannot use " + path + " as the batch log: " + kNotOurs);
  EXPECT_EQ(readFile(path), before);
}

// The verdict does not depend on how the file is cut into pieces while it is read.
TEST(BatchLogForm, TheVerdictIsTheSameForEveryCutOfTheText) {
  const std::string ours = written("") + written(hvxtest::sessionLogComment(std::string(160, 'x'))) +
                           written(resultLine("Memory", "OK")) + "      " + std::string(71, 'a') + "\r\nrest\r\n";
  // Logs of ours, the last two with a last text a full disk cut short.
  const std::string logs[] = {ours, ours + "      note", ours.substr(0, ours.size() - 1)};
  const std::string documents[] = {ours + "Notes\r\n", ours + "Notes", written(resultLine("Memory", "OK")) + "x\r\n",
                                   sixBlankLetter()};
  auto verdict = [](const std::string& text, std::size_t size) {
    hvxtest::BatchLogForm form;
    for (std::size_t at = 0; at < text.size(); at += size) form.take(std::string_view(text).substr(at, size));
    return form.isOurs();
  };
  for (const std::string& log : logs) ASSERT_TRUE(hvxtest::isBatchLogText(log)) << log;
  for (const std::string& document : documents) ASSERT_FALSE(hvxtest::isBatchLogText(document)) << document;
  for (std::size_t size = 1; size <= ours.size(); ++size) {
    SCOPED_TRACE(size);
    for (const std::string& log : logs) EXPECT_TRUE(verdict(log, size)) << log;
    for (const std::string& document : documents) EXPECT_FALSE(verdict(document, size)) << document;
  }
}

}  // namespace
