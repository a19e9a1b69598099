// A re-write empties a batch log only when the program's record shows it wrote that very file
// and nothing changed it since (or the file is empty or missing). A user's file that wears the
// writer's form is never emptied; the program's own log still is, also when a later program
// finds it; a log changed after the program wrote it, or one whose record entry was never made,
// is refused and kept; a record that is lost or cannot be read proves nothing and loses
// nothing. Each test has a data folder, and so a record, of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/date.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "testlib/log/written_logs.h"
#include "tests/support/killed_batch_log_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/testlib/log/record_words.h"

namespace hvxtest {
namespace {

namespace fs = std::filesystem;
using hvx::testsupport::ReadFile;
using hvx::testsupport::ScopedEnv;
using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;

using logtest::kChangedSince;
using logtest::kNoRecord;
const std::string kUnfinishedRun =
    "the last run of this program that wrote it began and its end was never noted (the program was stopped, the "
    "computer went down, or the record of batch logs could not be written then), so it cannot vouch for what the log "
    "holds; empty or remove the file yourself to re-write it, or choose another log file";

std::string resultLine(const std::string& name, const std::string& result) {
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  return sessionLogResultLine(name, result, at, at);
}

// A user's notes: lines indented two blanks, double-spaced, with one line pasted from a log.
// Every short two-blank line reads as the start of a result line a full disk cut short.
std::string notesWithAPastedLine() {
  return "  Server room, March\r\n\r\n"
         "  Disk 2 clicks when it is cold\r\n\r\n" +
         resultLine("Memory test: Walking ones", "OK") +
         "\r\n\r\n"
         "  Ask Ben about the fan\r\n\r\n";
}

// A letter indented six blanks, as a comment is, with one line pasted from a log.
std::string letterWithAPastedLine() {
  return "      Dear Ana,\r\n\r\n      here is the line from Monday's log:\r\n" +
         resultLine("Processor cache", "Failed") + "\r\n\r\n      Yours, Ben\r\n";
}

class WrittenLogsTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }

  // A log the program writes into a new file: a comment and a result line.
  std::string writeOurs(const std::string& name) {
    const std::string log = path(name);
    EXPECT_TRUE(appendBatchLogLine(log, sessionLogComment("Core 2 was skipped")));
    EXPECT_TRUE(appendBatchLogLine(log, resultLine("Memory", "OK")));
    return log;
  }
  // Another log read meanwhile: what this process knew of the earlier one is gone, and it is
  // judged as a program started later finds it: read whole, against the record on the disk.
  void lookAfresh() {
    const std::string other = path("other-" + std::to_string(++others_) + ".txt");
    WriteFile(other, "\r\n");
    ASSERT_EQ(batchLogRefusal(other, BatchLogUse::kAppend).has_value(), false);
  }
  static std::optional<std::string> rewriteRefusal(const std::string& log) {
    const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kRewrite);
    if (refused) {
      EXPECT_EQ(refused->kind, BatchLogRefusalKind::kRewriteOnly) << refused->why;
    }
    return refused ? std::optional<std::string>(refused->why) : std::nullopt;
  }
  // Refused for re-write, before the run and at its start, with `why`; the file keeps every byte.
  static void expectNotEmptied(const std::string& log, const std::string& why) {
    const std::string before = ReadFile(log);
    EXPECT_EQ(rewriteRefusal(log), why);
    std::string error;
    EXPECT_FALSE(emptyBatchLog(log, &error));
    EXPECT_EQ(error, "cannot re-write " + log + ": " + why);
    EXPECT_EQ(ReadFile(log), before);
  }
  // A run of this program killed midway: a process that begins a run of `log`, writes `lines`
  // result lines and ends without a word, as a killed program does. What the log holds then.
  static std::string killedRun(const std::string& log, BatchLogUse use, int lines) {
    std::vector<std::string> written;
    for (int line = 0; line < lines; ++line) written.push_back(resultLine("Killed " + std::to_string(line), "OK"));
    EXPECT_TRUE(hvx::testsupport::killedBatchLogRun(log, use, written));
    return ReadFile(log);
  }
  // Refused for re-write, before the run and at its start, as a log a run left unfinished; the
  // file keeps every byte.
  static void expectUnfinished(const std::string& log) {
    const std::string before = ReadFile(log);
    const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kRewrite);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, BatchLogRefusalKind::kUnfinishedRun);
    EXPECT_EQ(refused->why, kUnfinishedRun);
    BatchLogRun run;
    const std::optional<BatchLogRefusal> atStart = run.begin(log, BatchLogUse::kRewrite);
    ASSERT_TRUE(atStart.has_value());
    EXPECT_EQ(atStart->kind, BatchLogRefusalKind::kUnfinishedRun);
    EXPECT_EQ(atStart->error, "cannot re-write " + log + ": " + kUnfinishedRun);
    EXPECT_EQ(ReadFile(log), before);
  }
  static std::string recordUnusable(const std::string& why) {
    return "the record of the batch logs this program wrote, " + writtenLogsRecordPath() + ", cannot be used (" + why +
           ")";
  }

  TempFolder folder_{"hvx-written-logs"};
  TempFolder data_{"hvx-written-logs-data"};
  ScopedEnv dataDir_{"HVX_DATA_DIR", data_.path().c_str()};
  int others_ = 0;
};

// The notes and the letter pass the writer's form (which is why the form cannot decide), yet
// a re-write leaves them byte for byte as they were. Appending loses nothing and is still
// allowed, and it does not make the file the program's.
TEST_F(WrittenLogsTest, AUsersFileInTheWritersFormIsNeverEmptied) {
  const struct {
    const char* what;
    std::string content;
  } files[] = {
      {"notes indented two blanks, double-spaced", notesWithAPastedLine()},
      {"a letter indented six blanks", letterWithAPastedLine()},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    ASSERT_TRUE(isBatchLogText(f.content));
    const std::string log = path("notes.txt");
    WriteFile(log, f.content);
    expectNotEmptied(log, kNoRecord);
    ASSERT_TRUE(appendBatchLogLine(log, resultLine("Memory", "OK")));
    EXPECT_EQ(ReadFile(log), f.content + resultLine("Memory", "OK") + "\r\n");
    expectNotEmptied(log, kNoRecord);
    lookAfresh();
    expectNotEmptied(log, kNoRecord);
  }
}

// The program's own log is re-written, run after run, also when a later program finds it; so is
// an empty file (nothing in it to lose) and a missing one.
TEST_F(WrittenLogsTest, TheProgramsOwnLogIsReWrittenAlsoWhenFoundAfresh) {
  const std::string log = writeOurs("batch.txt");
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    lookAfresh();
    EXPECT_EQ(rewriteRefusal(log), std::nullopt);
    std::string error;
    ASSERT_TRUE(emptyBatchLog(log, &error)) << error;
    EXPECT_EQ(ReadFile(log), "");
    ASSERT_TRUE(appendBatchLogLine(log, resultLine("Run " + std::to_string(run), "OK")));
  }
  for (const bool exists : {true, false}) {
    const std::string fresh = path(exists ? "empty.txt" : "missing.txt");
    if (exists) WriteFile(fresh, "");
    EXPECT_EQ(rewriteRefusal(fresh), std::nullopt);
    ASSERT_TRUE(emptyBatchLog(fresh));
    ASSERT_TRUE(appendBatchLogLine(fresh, resultLine("Memory", "OK")));
    lookAfresh();
    EXPECT_EQ(rewriteRefusal(fresh), std::nullopt) << "everything in it is the program's";
  }
}

// A log edited or replaced after the program wrote it holds what the program cannot vouch for:
// refused for re-write, named with the reason, and kept. A change that keeps the size and puts
// the time back is found by the digest.
TEST_F(WrittenLogsTest, ALogChangedAfterTheProgramWroteItIsRefusedAndKept) {
  const struct {
    const char* what;
    void (*change)(const std::string& log);
    const std::string& why;
  } changes[] = {
      {"a result line added by hand",
       [](const std::string& log) {
         std::ofstream(log, std::ios::binary | std::ios::app) << resultLine("Keyboard", "OK") << "\r\n\r\n";
       },
       kChangedSince},
      {"one character changed in place, its size and time kept",
       [](const std::string& log) {
         struct stat before {};
         ASSERT_EQ(::stat(log.c_str(), &before), 0);
         const int fd = ::open(log.c_str(), O_WRONLY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, "X", 1, 8), 1);
         ::close(fd);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
       },
       kChangedSince},
      {"replaced by a copy of itself",
       [](const std::string& log) {
         WriteFile(log + ".copy", ReadFile(log));
         fs::rename(log + ".copy", log);
       },
       kNoRecord},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const std::string log = writeOurs(std::string("log-") + std::to_string(&c - changes) + ".txt");
    c.change(log);
    expectNotEmptied(log, c.why);
    lookAfresh();
    expectNotEmptied(log, c.why);
  }
}

// A program killed after a write and before its record entry leaves a log in a state the
// record does not show: it is refused for re-write and told, never emptied.
TEST_F(WrittenLogsTest, ALogWhoseLastWriteWasNeverRecordedIsRefused) {
  const std::string log = writeOurs("batch.txt");
  const std::string record = ReadFile(writtenLogsRecordPath());
  ASSERT_NE(record, "");
  ASSERT_TRUE(appendBatchLogLine(log, resultLine("Keyboard", "OK")));
  WriteFile(writtenLogsRecordPath(), record);   // as the killed program left it
  lookAfresh();
  expectNotEmptied(log, kChangedSince);
}

// A run of this program killed midway (re-writing or appending) leaves a log noted as being
// written: a re-write refuses it and says that its last run never ended and what makes it
// re-writable again, also after another log's run changed the record, and also after lines were
// appended to it. Only what the user does makes it re-writable: emptying or removing it.
TEST_F(WrittenLogsTest, ALogARunLeftUnfinishedIsRefusedUntilTheUserEmptiesOrRemovesIt) {
  const struct {
    const char* what;
    BatchLogUse use;
    void (*remedy)(const std::string& log);
  } cases[] = {
      {"a re-write killed, then the file emptied", BatchLogUse::kRewrite,
       [](const std::string& log) { fs::resize_file(log, 0); }},
      {"an append killed, then the file emptied", BatchLogUse::kAppend,
       [](const std::string& log) { fs::resize_file(log, 0); }},
      {"a re-write killed, then the file removed", BatchLogUse::kRewrite,
       [](const std::string& log) { fs::remove(log); }},
      {"an append killed, then the file removed", BatchLogUse::kAppend,
       [](const std::string& log) { fs::remove(log); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = writeOurs("log-" + std::to_string(&c - cases) + ".txt");
    const std::string before = ReadFile(log);
    const std::string left = killedRun(log, c.use, 1);
    EXPECT_EQ(left, (c.use == BatchLogUse::kAppend ? before : "") + resultLine("Killed 0", "OK") + "\r\n");
    expectUnfinished(log);
    const std::string record = ReadFile(writtenLogsRecordPath());
    writeOurs("meanwhile-" + std::to_string(&c - cases) + ".txt");
    ASSERT_NE(ReadFile(writtenLogsRecordPath()), record) << "the record was written again meanwhile";
    lookAfresh();
    expectUnfinished(log);
    ASSERT_TRUE(appendBatchLogLine(log, resultLine("Appended", "OK")));
    EXPECT_EQ(ReadFile(log), left + resultLine("Appended", "OK") + "\r\n");
    expectUnfinished(log);
    c.remedy(log);
    std::string error;
    EXPECT_TRUE(emptyBatchLog(log, &error)) << error;
    EXPECT_EQ(ReadFile(log), "");
  }
}

// A run killed before it wrote a line left the log as noted: nothing is lost by emptying it.
TEST_F(WrittenLogsTest, ARunKilledBeforeItsFirstLineLeavesItsLogReWritable) {
  const std::string log = writeOurs("batch.txt");
  const std::string before = ReadFile(log);
  EXPECT_EQ(killedRun(log, BatchLogUse::kAppend, 0), before);
  lookAfresh();
  EXPECT_EQ(rewriteRefusal(log), std::nullopt);
  ASSERT_TRUE(emptyBatchLog(log));
  EXPECT_EQ(ReadFile(log), "");
}

// A record the earlier version wrote (its first form: entries without the mark of a run writing
// the log) is read: its entries count as ended runs. The next change writes it in the new form.
TEST_F(WrittenLogsTest, ARecordOfTheEarlierFormIsReadItsEntriesAsEnded) {
  const std::string log = writeOurs("batch.txt");
  const std::string typed = writeOurs("typed.txt");
  // The same entries in the first form: the heading's number 1, and no <run> field before the path.
  std::istringstream current(ReadFile(writtenLogsRecordPath()));
  std::string line, firstForm;
  ASSERT_TRUE(std::getline(current, line));
  ASSERT_EQ(line, "Halvex batch log record 2");
  firstForm = "Halvex batch log record 1\n";
  while (std::getline(current, line)) {
    size_t field = 0;
    for (int blanks = 0; blanks < 6; ++blanks) field = line.find(' ', field) + 1;
    ASSERT_EQ(line.substr(field, 2), "0 ") << line;
    firstForm += line.substr(0, field) + line.substr(field + 2) + "\n";
  }
  WriteFile(writtenLogsRecordPath(), firstForm);
  std::ofstream(typed, std::ios::binary | std::ios::app) << resultLine("Keyboard", "OK") << "\r\n\r\n";
  lookAfresh();
  EXPECT_EQ(rewriteRefusal(log), std::nullopt);
  expectNotEmptied(typed, kChangedSince);
  ASSERT_TRUE(emptyBatchLog(log));
  EXPECT_EQ(ReadFile(writtenLogsRecordPath()).rfind("Halvex batch log record 2\n", 0), 0u);
  EXPECT_EQ(rewriteRefusal(log), std::nullopt);
}

// The batch log's page of the docs tells the user, in the program's words, what it says of a log a run left unfinished
// and of one changed after the record noted it, that a busy record only asks to try again before
// a run, and what it says when the record was busy at a run's start or end.
TEST_F(WrittenLogsTest, TheDocsSayWhatTheRefusalsSay) {
  const std::string log = writeOurs("batch.txt");
  killedRun(log, BatchLogUse::kRewrite, 1);
  const std::optional<BatchLogRefusal> refused = batchLogRefusal(log, BatchLogUse::kRewrite);
  ASSERT_TRUE(refused.has_value());
  std::string readme = ReadFile(std::string(HVX_TEST_FIXTURES_DIR) + "/../../docs/batch-files-and-logs.md");
  ASSERT_NE(readme, "");
  std::replace(readme.begin(), readme.end(), '\n', ' ');   // its lines are broken for reading
  EXPECT_NE(readme.find(refused->why), std::string::npos) << refused->why;
  EXPECT_NE(readme.find("another program is using the record of batch logs; try again in a moment"),
            std::string::npos);
  EXPECT_NE(readme.find(logtest::kBusyThen), std::string::npos) << logtest::kBusyThen;
  // A log changed after the record noted it, as a program with only the record words it.
  const std::string changed = writeOurs("changed.txt");
  std::ofstream(changed, std::ios::binary | std::ios::app) << resultLine("Keyboard", "OK") << "\r\n\r\n";
  const std::optional<BatchLogRefusal> changedRefused = batchLogRefusal(changed, BatchLogUse::kRewrite);
  ASSERT_TRUE(changedRefused.has_value());
  EXPECT_NE(readme.find(changedRefused->why), std::string::npos) << changedRefused->why;
}

// What stands under a name, links not followed: "missing", "folder", "link to <target>" or
// "file: <content>".
std::string whatStands(const std::string& name) {
  const fs::file_status status = fs::symlink_status(name);
  if (fs::is_symlink(status)) return "link to " + fs::read_symlink(name).string();
  if (fs::is_directory(status)) return "folder";
  if (fs::is_regular_file(status)) return "file: " + ReadFile(name);
  return "missing";
}

// A record that is gone or cannot be read proves nothing: the program's own log is refused for
// re-write with the reason and kept, lines are still added to it, and what stands under the
// record's name when it cannot be read is never replaced.
TEST_F(WrittenLogsTest, ALostRecordLosesNothing) {
  const struct {
    const char* what;
    void (*lose)(const std::string& record);
    std::string why;
  } losses[] = {
      {"removed", [](const std::string& record) { fs::remove(record); }, kNoRecord},
      {"overwritten by another text", [](const std::string& record) { WriteFile(record, "Shopping: bread, milk\n"); },
       recordUnusable("it is not a record of this program")},
      {"cut short",
       [](const std::string& record) {
         const std::string text = ReadFile(record);
         WriteFile(record, text.substr(0, text.size() - 5));
       },
       recordUnusable("it is not a record of this program")},
      {"a folder in its place",
       [](const std::string& record) {
         fs::remove(record);
         fs::create_directory(record);
       },
       recordUnusable("it is not a regular file")},
      {"a link to a copy in its place",
       [](const std::string& record) {
         fs::rename(record, record + ".copy");
         fs::create_symlink(record + ".copy", record);
       },
       recordUnusable("it is not a regular file")},
  };
  for (const auto& l : losses) {
    SCOPED_TRACE(l.what);
    fs::remove_all(writtenLogsRecordPath());
    const std::string log = writeOurs(std::string("log-") + std::to_string(&l - losses) + ".txt");
    ASSERT_EQ(rewriteRefusal(log), std::nullopt);
    l.lose(writtenLogsRecordPath());
    const std::string standing = whatStands(writtenLogsRecordPath());
    lookAfresh();
    expectNotEmptied(log, l.why);
    const std::string before = ReadFile(log);
    ASSERT_TRUE(appendBatchLogLine(log, resultLine("Keyboard", "OK")));
    EXPECT_EQ(ReadFile(log), before + resultLine("Keyboard", "OK") + "\r\n");
    lookAfresh();
    expectNotEmptied(log, l.why);
    EXPECT_EQ(whatStands(writtenLogsRecordPath()), standing);
  }
}

// The record keeps only logs still as the program left them, and at most kMaxWrittenLogs: the
// oldest go first and are then refused, never emptied.
TEST_F(WrittenLogsTest, TheRecordKeepsOnlyLogsStillAsWrittenWithinItsBound) {
  const size_t count = kMaxWrittenLogs + 6;
  std::vector<std::string> logs;
  for (size_t i = 0; i < count; ++i) logs.push_back(writeOurs("log-" + std::to_string(i) + ".txt"));
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(logs[i]);
    if (i < count - kMaxWrittenLogs) {
      expectNotEmptied(logs[i], kNoRecord);
    } else {
      EXPECT_EQ(rewriteRefusal(logs[i]), std::nullopt);
    }
  }
  auto entries = [] {
    std::ifstream record(writtenLogsRecordPath());
    size_t lines = 0;
    for (std::string line; std::getline(record, line);) ++lines;
    return lines - 1;   // the heading
  };
  EXPECT_EQ(entries(), kMaxWrittenLogs);
  for (size_t i = count - 10; i < count; ++i) fs::remove(logs[i]);
  writeOurs("one-more.txt");
  EXPECT_EQ(entries(), kMaxWrittenLogs - 10 + 1);
}

// Several programs write batch logs on one data folder at once (here: processes of this test):
// each change of the record is made under its lock, so no program's entry is lost to another.
TEST_F(WrittenLogsTest, ProgramsWritingAtOnceLoseNoEntryOfEachOther) {
  constexpr int kPrograms = 4, kLines = 25;
  std::vector<pid_t> programs;
  for (int p = 0; p < kPrograms; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int line = 0; line < kLines; ++line)
        ok = appendBatchLogLine(path("program-" + std::to_string(p) + ".txt"), resultLine("Line", "OK")) && ok;
      ::_exit(ok ? 0 : 1);
    }
    programs.push_back(child);
  }
  for (const pid_t child : programs) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kPrograms; ++p) {
    const std::string log = path("program-" + std::to_string(p) + ".txt");
    SCOPED_TRACE(log);
    EXPECT_EQ(ReadFile(log).size(), kLines * (resultLine("Line", "OK").size() + 2));
    EXPECT_EQ(rewriteRefusal(log), std::nullopt);
  }
}

// The record's lock file is empty and would pass as an empty log: it is never taken for one.
TEST_F(WrittenLogsTest, TheRecordsLockIsNeverABatchLog) {
  writeOurs("batch.txt");
  const std::string lock = writtenLogsLockPath();
  ASSERT_TRUE(fs::is_regular_file(lock));
  const std::string why = "it is the program's record of the batch logs it wrote";
  for (const BatchLogUse use : {BatchLogUse::kAppend, BatchLogUse::kRewrite}) {
    const std::optional<BatchLogRefusal> refused = batchLogRefusal(lock, use);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->why, why);
  }
  std::string error;
  EXPECT_FALSE(appendBatchLogLine(lock, resultLine("Memory", "OK"), &error));
  EXPECT_EQ(error, "cannot use " + lock + " as the batch log: " + why);
  EXPECT_EQ(ReadFile(lock), "");
}

}  // namespace
}  // namespace hvxtest
