// The batch log's file rule where it meets the system: a file the kernel serves is refused on a
// look through a descriptor opened for reading only, whatever it reads as; a log of ours whose
// last text a full disk cut short stays ours and is ended by the next line; a log is emptied or
// written only while it holds what was judged, on the descriptor written; a log in a folder
// that does not exist is refused before anything is made, and named by its whole path.
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/date.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/kernel_files.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace hvxtest {
namespace {

namespace fs = std::filesystem;
using hvx::testsupport::ReadFile;
using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;

const std::string kNotOurs = "it is not a batch log of this program";
const std::string kKernelFile = "it is a file of the kernel (as in /proc or /sys)";
const std::string kNoRecord = "this program has no record of writing it";

std::string resultLine(const std::string& name, const std::string& result) {
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  return sessionLogResultLine(name, result, at, at);
}

// What the writer leaves for one text: the text and its CR LF.
std::string written(const std::string& text) { return text + "\r\n"; }

// A log the program wrote: a comment and a result.
std::string ourLog() { return written(sessionLogComment("Core 2 was skipped")) + written(resultLine("Memory", "OK")); }

// The reason a use of the log at `path` is refused, if it is.
std::optional<std::string> refusal(const std::string& path, BatchLogUse use) {
  const std::optional<BatchLogRefusal> refused = batchLogRefusal(path, use);
  return refused ? std::optional<std::string>(refused->why) : std::nullopt;
}

// The file system type every descriptor the batch log looks at is judged by, while it is set,
// and the access mode of each descriptor looked at. `onLook` runs at each look (the count from 1).
class ProbedFileSystems {
 public:
  explicit ProbedFileSystems(std::optional<int64_t> type = std::nullopt) : type_(type) {
    setFileSystemTypeOf([this](int fd) -> std::optional<int64_t> {
      modes.push_back(::fcntl(fd, F_GETFL) & O_ACCMODE);
      if (onLook) onLook(static_cast<int>(modes.size()));
      if (type_) return type_;
      struct statfs info {};
      if (::fstatfs(fd, &info) != 0) return std::nullopt;
      return static_cast<int64_t>(info.f_type);
    });
  }
  ~ProbedFileSystems() { setFileSystemTypeOf({}); }
  ProbedFileSystems(const ProbedFileSystems&) = delete;
  ProbedFileSystems& operator=(const ProbedFileSystems&) = delete;

  bool onlyReadingLooks() const {
    for (const int mode : modes)
      if (mode != O_RDONLY) return false;
    return true;
  }

  std::vector<int> modes;
  std::function<void(int)> onLook;

 private:
  std::optional<int64_t> type_;
};

class BatchLogFile : public ::testing::Test {
 protected:
  // A file of its own for each content: nothing known of an earlier one carries over.
  std::string put(const std::string& content) {
    const std::string path = folder_.path() + "/log" + std::to_string(++files_) + ".txt";
    WriteFile(path, content);
    return path;
  }
  // ourLog(), written by the program into a new file of its own.
  std::string putOurs() {
    const std::string path = folder_.path() + "/log" + std::to_string(++files_) + ".txt";
    EXPECT_TRUE(appendBatchLogLine(path, sessionLogComment("Core 2 was skipped")));
    EXPECT_TRUE(appendBatchLogLine(path, resultLine("Memory", "OK")));
    EXPECT_EQ(ReadFile(path), ourLog());
    return path;
  }
  // Another log looked at meanwhile: the log at `path` is then judged afresh, read whole, as a
  // program started later finds it.
  void lookAfresh() { ASSERT_EQ(refusal(put(ourLog()), BatchLogUse::kAppend), std::nullopt); }
  static void appendTo(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
  }

  TempFolder folder_{"hvx-batch-log"};
  TempFolder data_{"hvx-batch-log-data"};   // where the record of the logs written lies
  hvx::testsupport::ScopedEnv dataDir_{"HVX_DATA_DIR", data_.path().c_str()};
  int files_ = 0;
};

// The kernel's own files, read through the look only: /proc and /sys report a size of 0 and
// used to pass as empty logs. Each is named directly and through a link; only descriptors
// opened for reading are looked at, and the settings read the same afterwards.
TEST_F(BatchLogFile, TheKernelsOwnFilesAreRefusedOnALookThatOnlyReads) {
  const char* kernelFiles[] = {"/proc/meminfo",          "/proc/sys/kernel/hostname",
                               "/proc/sys/kernel/core_pattern", "/proc/sys/kernel/modprobe",
                               "/sys/kernel/uevent_seqnum",     "/sys/devices/system/cpu/online"};
  int present = 0;
  for (const char* path : kernelFiles) {
    std::error_code missing;
    if (!fs::is_regular_file(path, missing)) continue;
    ++present;
    const std::string link = folder_.path() + "/link" + std::to_string(present) + ".log";
    fs::create_symlink(path, link);
    for (const std::string& named : {std::string(path), link}) {
      SCOPED_TRACE(named);
      const std::string before = ReadFile(path);
      ProbedFileSystems probe;
      EXPECT_EQ(refusal(named, BatchLogUse::kRewrite), kKernelFile);
      EXPECT_EQ(probe.modes, std::vector<int>{O_RDONLY}) << "judged once, on a descriptor opened for reading";
      if (std::string(path).rfind("/proc/sys/", 0) == 0) EXPECT_EQ(ReadFile(path), before);
    }
  }
  if (present == 0) GTEST_SKIP() << "neither /proc nor /sys is mounted here";
}

// A report of the kernel that takes no writes: once its refusal is seen, the run's re-write and
// its lines are refused too, judged on reading descriptors only.
TEST_F(BatchLogFile, ARunsWritesToAKernelReportAreRefusedBeforeAnyOpenForWriting) {
  std::error_code missing;
  if (!fs::is_regular_file("/proc/meminfo", missing)) GTEST_SKIP() << "no /proc here";
  ASSERT_EQ(refusal("/proc/meminfo", BatchLogUse::kAppend), kKernelFile);
  ProbedFileSystems probe;
  std::string error;
  EXPECT_FALSE(emptyBatchLog("/proc/meminfo", &error));
  EXPECT_EQ(error, "cannot use /proc/meminfo as the batch log: " + kKernelFile);
  EXPECT_FALSE(appendBatchLogLine("/proc/meminfo", resultLine("Memory", "OK"), &error));
  EXPECT_EQ(error, "cannot use /proc/meminfo as the batch log: " + kKernelFile);
  EXPECT_EQ(probe.modes, (std::vector<int>{O_RDONLY, O_RDONLY}));
}

// Whatever a file holds, its file system decides first: a log the program wrote, on a kernel's
// file system (told by the seam), is neither emptied nor written; on a disk's it is.
TEST_F(BatchLogFile, TheFileSystemTypeDecidesBeforeTheContent) {
  const struct {
    const char* what;
    int64_t type;
    bool kernel;
  } systems[] = {
      {"proc", PROC_SUPER_MAGIC, true},     {"sysfs", SYSFS_MAGIC, true},
      {"debugfs", DEBUGFS_MAGIC, true},     {"tracefs", TRACEFS_MAGIC, true},
      {"cgroup", CGROUP_SUPER_MAGIC, true}, {"cgroup2", CGROUP2_SUPER_MAGIC, true},
      {"securityfs", SECURITYFS_MAGIC, true}, {"configfs", 0x62656570, true},
      {"bpf", BPF_FS_MAGIC, true},          {"pstore", PSTOREFS_MAGIC, true},
      {"efivarfs", EFIVARFS_MAGIC, true},   {"ext4", 0xEF53, false},
      {"tmpfs", TMPFS_MAGIC, false},        {"xfs", 0x58465342, false},
      {"btrfs", BTRFS_SUPER_MAGIC, false},  {"a type read sign-extended", static_cast<int32_t>(BPF_FS_MAGIC), true},
  };
  for (const auto& s : systems) {
    SCOPED_TRACE(s.what);
    const std::string log = ourLog();
    const std::string path = putOurs();
    ProbedFileSystems probe(s.type);
    std::string emptyError, writeError;
    const bool emptied = emptyBatchLog(path, &emptyError);
    const bool appended = appendBatchLogLine(path, resultLine("Memory", "OK"), &writeError);
    if (s.kernel) {
      EXPECT_EQ(refusal(path, BatchLogUse::kRewrite), kKernelFile);
      EXPECT_FALSE(emptied || appended);
      EXPECT_EQ(emptyError, "cannot use " + path + " as the batch log: " + kKernelFile);
      EXPECT_EQ(writeError, emptyError);
      EXPECT_EQ(ReadFile(path), log);
      EXPECT_TRUE(probe.onlyReadingLooks());
    } else {
      EXPECT_EQ(refusal(path, BatchLogUse::kRewrite), std::nullopt);
      EXPECT_TRUE(emptied && appended) << emptyError << writeError;
      EXPECT_EQ(ReadFile(path), written(resultLine("Memory", "OK")));
    }
  }
}

// A full disk cut the last text short anywhere: the log stays in the writer's form, and the
// next line first ends the cut text, so it keeps the form and loses nothing. Made by hand, it
// is not proven the program's, so a re-write keeps it (the writer's own cut log is re-written,
// below).
TEST_F(BatchLogFile, ALogWhoseLastTextWasCutShortStaysOursAndIsEnded) {
  const std::string texts[] = {written(resultLine("Memory test: Walking ones", "Failed")),
                               written(sessionLogComment(std::string(100, 'c'))), written("")};
  const std::string next = sessionLogComment("next run");
  for (const std::string& text : texts) {
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
      SCOPED_TRACE(text.substr(0, cut));
      const std::string content = ourLog() + text.substr(0, cut);
      const std::string path = put(content);
      ASSERT_EQ(refusal(path, BatchLogUse::kAppend), std::nullopt);
      std::string error;
      ASSERT_TRUE(appendBatchLogLine(path, next, &error)) << error;
      const std::string now = ReadFile(path);
      EXPECT_EQ(now.substr(0, content.size()), content);
      EXPECT_EQ(now.substr(now.size() - next.size() - 2), written(next));
      EXPECT_TRUE(isBatchLogText(now)) << now;
      lookAfresh();
      EXPECT_EQ(refusal(path, BatchLogUse::kAppend), std::nullopt);
      EXPECT_EQ(refusal(path, BatchLogUse::kRewrite), kNoRecord);
      EXPECT_FALSE(emptyBatchLog(path, &error));
      EXPECT_EQ(ReadFile(path), now);
    }
  }
  // What no writer's line starts as is no cut text of ours.
  const std::string path = put(ourLog() + "Notes");
  EXPECT_EQ(refusal(path, BatchLogUse::kAppend), kNotOurs);
}

// Files stop growing at a size limit as on a full disk: the write of a result line is cut
// short. The run's next line still goes to the log, and a later program still finds it ours
// and re-writes it. (The log holds a few lines first, so the limit leaves room for the record.)
TEST_F(BatchLogFile, ALineAfterAFullDiskEndsTheCutTextAndTheLogStaysOurs) {
  const std::string path = folder_.path() + "/batch.txt";
  ASSERT_TRUE(emptyBatchLog(path));
  for (const char* test : {"Memory", "Processor", "Video memory", "Keyboard", "Serial loopback"})
    ASSERT_TRUE(appendBatchLogLine(path, resultLine(test, "OK")));
  ASSERT_TRUE(appendBatchLogLine(path, sessionLogComment("Core 2 was skipped")));
  const std::string before = ReadFile(path);

  std::string error;
  bool cutWrite = true;
  {
    // The disk fills in the middle of the next result line.
    const hvx::testsupport::FileSizeLimit limit(before.size() + 30);
    ASSERT_TRUE(limit.ok());
    cutWrite = appendBatchLogLine(path, resultLine("Processor cache", "Failed"), &error);
  }
  EXPECT_FALSE(cutWrite);
  EXPECT_EQ(error, "cannot write " + path + ": " + std::strerror(EFBIG));
  const std::string cut = ReadFile(path);
  ASSERT_EQ(cut.size(), before.size() + 30);

  // The run goes on: its next line ends the cut one first.
  EXPECT_TRUE(appendBatchLogLine(path, sessionLogComment("after the disk was full"), &error)) << error;
  const std::string after = ReadFile(path);
  EXPECT_EQ(after, cut + "\r\n\r\n" + written(sessionLogComment("after the disk was full")));
  EXPECT_TRUE(isBatchLogText(after));
  lookAfresh();
  EXPECT_EQ(refusal(path, BatchLogUse::kRewrite), std::nullopt);
  EXPECT_TRUE(appendBatchLogLine(path, resultLine("Memory", "OK"), &error)) << error;
  lookAfresh();
  EXPECT_TRUE(emptyBatchLog(path, &error)) << error;
  EXPECT_EQ(ReadFile(path), "");
}

// Another program appends to the log while it is looked at (here: at the look at its file
// system, on the descriptor that only reads). The log is read whole after that look, so the line
// is never emptied unseen: a line of a document makes the file no log of ours, and it is kept.
// Nothing is opened for writing before that. (A change between the judging and the write is
// seen by the last look just before the write: batch_log_lease_test.)
TEST_F(BatchLogFile, ALineAppendedWhileTheLogIsLookedAtIsNeverEmptiedUnseen) {
  const std::string line = "Sales rose 4% over the quarter.\r\n";
  for (const bool rewrite : {true, false}) {
    SCOPED_TRACE(rewrite ? "re-write" : "append");
    const std::string path = putOurs();
    ProbedFileSystems probe;
    probe.onLook = [&](int look) {
      if (look == 1) appendTo(path, line);   // the look that only reads
    };
    std::string error;
    EXPECT_FALSE(rewrite ? emptyBatchLog(path, &error) : appendBatchLogLine(path, resultLine("Memory", "OK"), &error));
    EXPECT_EQ(error, "cannot use " + path + " as the batch log: " + kNotOurs);
    EXPECT_EQ(ReadFile(path), ourLog() + line);
    EXPECT_TRUE(probe.onlyReadingLooks()) << "judged on a descriptor that only reads";
  }
}

// A log another program keeps replacing is not looked at for ever: after a few looks it is
// refused, and what was put there last is still there.
TEST_F(BatchLogFile, ALogThatKeepsChangingIsRefusedAndKept) {
  const std::string path = put(ourLog());
  std::string expected = ourLog();
  ProbedFileSystems probe;
  probe.onLook = [&](int look) {
    if (probe.modes.back() != O_RDONLY) return;
    // Each look that only reads: the file is replaced by a copy with one more line, so the
    // descriptor to write opens another file than the one looked at.
    expected += written(sessionLogComment("line " + std::to_string(look)));
    WriteFile(path + ".new", expected);
    fs::rename(path + ".new", path);
  };
  std::string error;
  EXPECT_FALSE(emptyBatchLog(path, &error));
  EXPECT_EQ(error, "cannot use " + path + " as the batch log: it kept changing while it was read");
  EXPECT_EQ(ReadFile(path), expected);
}

// A new log goes only where a file can be made: its folder must be there and take files.
TEST_F(BatchLogFile, ALogInAFolderThatDoesNotExistIsRefusedBeforeAnythingIsMade) {
  const std::string file = put("not a folder");
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {folder_.path() + "/Documents/x.txt", "its folder " + folder_.path() + "/Documents does not exist"},
      {folder_.path() + "/a/b/x.txt", "its folder " + folder_.path() + "/a/b does not exist"},
      {file + "/x.txt", "it cannot be opened (Not a directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(refusal(c.path, BatchLogUse::kRewrite), c.why);
  }
  EXPECT_EQ(refusal(folder_.path() + "/new.txt", BatchLogUse::kRewrite), std::nullopt);
  EXPECT_EQ(folder_.entries(), std::vector<std::string>{"log1.txt"});
}

TEST_F(BatchLogFile, ALogInAFolderThatCannotBeWrittenIsRefused) {
  const std::string locked = folder_.path() + "/locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(locked.c_str(), W_OK) == 0) {
    fs::permissions(locked, fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into any folder";
  }
  EXPECT_EQ(refusal(locked + "/x.txt", BatchLogUse::kAppend),
            "its folder " + locked + " cannot be written (Permission denied)");
  fs::permissions(locked, fs::perms::owner_all);
}

// The working folder for one test; the old one comes back however the test ends.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

// A name without a leading "/" is taken from the working folder, and every message names the
// log by its whole path, so the user sees which folder was meant ("its folder Documents does
// not exist" while ~/Documents does was no help). The record keeps the whole path too.
TEST_F(BatchLogFile, ARelativeNameIsToldByItsWholePath) {
  const std::string letter = "Dear Ana,\nthe figures are attached.\n";
  WriteFile(folder_.path() + "/letter.txt", letter);
  std::string here;
  {
    const WorkingFolder working(folder_.path());
    here = fs::current_path().string();
    EXPECT_EQ(refusal("Documents/x.txt", BatchLogUse::kAppend), "its folder " + here + "/Documents does not exist");
    std::string error;
    EXPECT_FALSE(emptyBatchLog("Documents/x.txt", &error));
    EXPECT_EQ(error, "cannot use " + here + "/Documents/x.txt: its folder " + here + "/Documents does not exist");
    EXPECT_FALSE(appendBatchLogLine("./letter.txt", resultLine("Memory", "OK"), &error));
    EXPECT_EQ(error, "cannot use " + here + "/./letter.txt as the batch log: " + kNotOurs);
    ASSERT_TRUE(appendBatchLogLine("ours.txt", resultLine("Memory", "OK"), &error)) << error;
  }
  EXPECT_EQ(ReadFile(folder_.path() + "/letter.txt"), letter);
  EXPECT_FALSE(fs::exists(folder_.path() + "/Documents"));
  putOurs();   // the record is written again from another working folder, and keeps the entry
  lookAfresh();
  EXPECT_EQ(refusal(here + "/ours.txt", BatchLogUse::kRewrite), std::nullopt);
}

}  // namespace
}  // namespace hvxtest
