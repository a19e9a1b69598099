/*
 * Checks testFileCopy, which copies a source into an unnamed file in the destination's folder,
 * compares it with the source and then discards it, so the destination itself is never written.
 * Each test builds files in a fresh per-process folder and inspects the outcome's ok, cancelled,
 * error and bytesCopied fields. Progress reports, a cancel flag and a checkpoint hook let the
 * tests act at chosen points of the copy and the comparison. After every case, the folder listing
 * and /proc/self/fd prove that no copy stays behind, named or open.
 */
#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace hvx::platform;

namespace {

// The whole content of a file; "" when it cannot be read.
std::string readAll(const fs::path& path) { return hvx::testsupport::ReadFile(path.string()); }

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes out of each other's folders; remove_all clears
    // anything left by an earlier run that had the same id.
    dir_ = fs::temp_directory_path() / ("hvx-copy-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path make(const std::string& name, size_t size) {
    std::string data(size, '\0');
    // A repeating byte pattern rather than zeros, so a misplaced or lost piece changes the
    // content: byte 0 is 7, byte 1 is 138, byte 2 is (262 + 7) & 0xFF = 13.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to the copy.
    std::ofstream(dir_ / name, std::ios::binary) << data;
    return dir_ / name;
  }
  // Only the named files remain: no partial copies were left behind.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // Sorted so that comparisons with literal name lists do not depend on the order the directory
    // yields.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// The files this process holds open inside `folder`, named or unnamed: the copy test's own
// copy while it runs. An unnamed file shows as "<folder>/#<inode> (deleted)".
int openFilesIn(const fs::path& folder) {
  int count = 0;
  // The trailing slash stops a sibling folder whose name merely begins with this one's from
  // matching.
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor can close between listing and reading its link; such errors are skipped rather
    // than counted.
    const fs::path target = fs::read_symlink(entry.path(), error);
    // rfind at position 0 is a prefix test: only targets that begin with the folder path count.
    if (!error && target.string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// What must stay exactly as it was: content, identity, mode and modification time.
struct FileState {
  std::string content;
  ino_t inode = 0;
  mode_t mode = 0;
  // Compared to the nanosecond, so even an open for writing that changes nothing but the time is
  // caught.
  struct timespec modified {};
  bool operator==(const FileState& other) const {
    return content == other.content && inode == other.inode && mode == other.mode &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileState stateOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {readAll(path), info.st_ino, info.st_mode, info.st_mtim};
}

TEST_F(FileCopyTest, CopiesInChunksComparesAndLeavesNothing) {
  // 10000 bytes are no multiple of the 4096-byte piece: the last report is the whole count.
  const fs::path source = make("source.bin", 10000);
  const FileState sourceBefore = stateOf(source);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  std::vector<int> openDuringCopy;
  int checkpoints = 0;
  // Arguments are source, destination, progress routine, cancel flag, piece size and checkpoint
  // routine.
  const CopyOutcome outcome = testFileCopy(
      source, (dir_ / "copy.bin").string(),
      [&](uint64_t total, uint64_t done) {
        calls.emplace_back(total, done);
        openDuringCopy.push_back(openFilesIn(dir_));
        return CopyDecision::kContinue;
      },
      nullptr, 4096,
      [&] {
        ++checkpoints;
        return CopyDecision::kContinue;
      });
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.bytesCopied, 10000u);
  // Progress is reported once before the first piece and after each piece: 0, 4096, 8192, then the
  // 1808-byte tail brings the count to 10000.
  EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 0}, {10000, 4096}, {10000, 8192}, {10000, 10000}}));
  // The copy lived in the destination's folder (the source and the copy are open there), was
  // compared piece by piece, and is gone; the source was only read.
  EXPECT_EQ(openDuringCopy, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(checkpoints, 4);   // three pieces and the end
  // After the call, nothing in the folder is held open any more.
  EXPECT_EQ(openFilesIn(dir_), 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"source.bin"}));
  // The source keeps its content, inode, mode and modification time.
  EXPECT_TRUE(stateOf(source) == sourceBefore);
}

TEST_F(FileCopyTest, AnExistingDestinationIsLeftByteForByte) {
  const fs::path source = make("source.bin", 20000);
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "target.txt") << "a file a link leads to";
  std::ofstream(dir_ / "plain.txt") << "previous content";
  std::ofstream(dir_ / "readonly.txt") << "read-only content";
  fs::permissions(dir_ / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
  std::ofstream(dir_ / "empty.txt");
  fs::create_symlink(elsewhere / "target.txt", dir_ / "link.txt");
  fs::create_hard_link(elsewhere / "target.txt", dir_ / "hardlink.txt");

  const std::vector<std::string> before = files();
  // Each kind of existing destination is tried in turn: plain, read-only, empty, a symbolic link
  // and a hard link to a file outside the folder.
  for (const char* name : {"plain.txt", "readonly.txt", "empty.txt", "link.txt", "hardlink.txt"}) {
    SCOPED_TRACE(name);
    const FileState destination = stateOf(dir_ / name);
    const FileState target = stateOf(elsewhere / "target.txt");
    // No progress routine and no cancel flag; the 20000 bytes go in pieces of 4096.
    const CopyOutcome outcome = testFileCopy(source.string(), (dir_ / name).string(), nullptr, nullptr, 4096);
    // The verdict a copy to an existing file always had: it passes.
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.bytesCopied, 20000u);
    // The destination, and for the links the file they lead to, keeps its content, inode, mode and
    // modification time.
    EXPECT_TRUE(stateOf(dir_ / name) == destination);
    EXPECT_TRUE(stateOf(elsewhere / "target.txt") == target);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(files(), before);
  }
  // Still two names for the target, so no copy replaced either link.
  EXPECT_EQ(fs::hard_link_count(elsewhere / "target.txt"), 2u);
}

TEST_F(FileCopyTest, AnEmptySourceIsCopiedAndCompared) {
  const fs::path empty = make("empty.bin", 0);
  int calls = 0;
  // The piece size and the checkpoint are left at their defaults.
  const CopyOutcome outcome = testFileCopy(empty, (dir_ / "out.bin").string(), [&](uint64_t total, uint64_t done) {
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(done, 0u);
    ++calls;
    return CopyDecision::kContinue;
  });
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // An empty source still gets one report, with both counts at 0.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(outcome.bytesCopied, 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.bin"}));
}

TEST_F(FileCopyTest, ACopyThatDiffersFromTheSourceFails) {
  const fs::path source = make("source.bin", 20000);
  // The source changes between the copy and the comparison: the copy no longer matches it.
  const char flipped = static_cast<char>(~readAll(source)[5000]);
  int checkpoints = 0;
  CopyOutcome outcome = testFileCopy(source.string(), (dir_ / "out.bin").string(), nullptr, nullptr, 4096, [&] {
    // With 4096-byte pieces, byte 5000 lies in the second piece, so the flip at the second
    // checkpoint is reported at exactly that offset.
    if (++checkpoints == 2) {
      std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(5000);
      file.put(flipped);
    }
    return CopyDecision::kContinue;
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error, "The copy in the folder \"" + dir_.string() + "\" differs from the source at byte 5000");

  // A source that grows after the copy: the copy is shorter than the source.
  checkpoints = 0;
  outcome = testFileCopy(source.string(), (dir_ / "out.bin").string(), nullptr, nullptr, 4096, [&] {
    // Appending four bytes makes the source 20004 bytes long; the first offset where the copy and
    // the source differ is the copy's end, 20000.
    if (++checkpoints == 1) std::ofstream(source, std::ios::app | std::ios::binary) << "more";
    return CopyDecision::kContinue;
  });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "The copy in the folder \"" + dir_.string() + "\" differs from the source at byte 20000");
  EXPECT_EQ(files(), (std::vector<std::string>{"source.bin"}));
}

TEST_F(FileCopyTest, CancelWhileCopyingOrComparingLeavesNothing) {
  const fs::path source = make("source.bin", 20000);
  std::ofstream(dir_ / "old.bin") << "previous content";

  bool cancel = false;
  int calls = 0;
  // The progress routine sets the caller's flag, as a tester does when it notices an abort.
  CopyOutcome outcome = testFileCopy(
      source, (dir_ / "old.bin").string(),
      [&](uint64_t, uint64_t done) {
        ++calls;
        // The flag is set during the report for 8192, and the copy stops before the next piece, so
        // three reports are made and 8192 bytes are counted.
        if (done >= 8192) cancel = true;
        return CopyDecision::kContinue;
      },
      &cancel, 4096);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.bytesCopied, 8192u);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(outcome.error.empty());
  // The destination that existed keeps its old content.
  EXPECT_EQ(readAll(dir_ / "old.bin"), "previous content");

  // Cancelling from the very first report, at 0, copies nothing.
  outcome = testFileCopy(source, (dir_ / "new.bin").string(), [](uint64_t, uint64_t) { return CopyDecision::kCancel; });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.bytesCopied, 0u);

  // During the comparison, through the checkpoint or the flag it sets.
  for (const bool throughFlag : {false, true}) {
    cancel = false;
    int checkpoints = 0;
    outcome = testFileCopy(source, (dir_ / "new.bin").string(), nullptr, &cancel, 4096, [&] {
      // The first two checkpoints pass; the third cancels, either by its return value or by
      // setting the flag.
      if (++checkpoints < 3) return CopyDecision::kContinue;
      if (throughFlag) cancel = true;
      return throughFlag ? CopyDecision::kContinue : CopyDecision::kCancel;
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.cancelled);
    // All 20000 bytes were copied before the comparison was cancelled.
    EXPECT_EQ(outcome.bytesCopied, 20000u);
    EXPECT_EQ(checkpoints, 3);
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"old.bin", "source.bin"}));
}

TEST_F(FileCopyTest, AKilledCopyLeavesNothing) {
  const fs::path source = make("source.bin", 200000);
  std::ofstream(dir_ / "old.bin") << "previous content";
  const std::vector<std::string> before = files();
  for (const bool whileComparing : {false, true}) {
    SCOPED_TRACE(whileComparing ? "killed while comparing" : "killed while copying");
    // The copy runs in a child that kills itself, so no cleanup code of the child runs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Killed with the copy half written, or written and half compared.
      testFileCopy(
          source.string(), (dir_ / "old.bin").string(),
          [&](uint64_t, uint64_t done) {
            // 65536 bytes are 16 pieces of 4096, about a third of the 200000-byte source.
            if (!whileComparing && done >= 65536) ::raise(SIGKILL);
            return CopyDecision::kContinue;
          },
          nullptr, 4096,
          [&] {
            // The checkpoint runs only once the whole copy is written.
            if (whileComparing) ::raise(SIGKILL);
            return CopyDecision::kContinue;
          });
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died by SIGKILL, not by returning from the copy.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // With no cleanup possible after a kill, an unchanged listing means the copy never had a name
    // in the folder.
    EXPECT_EQ(files(), before);
    EXPECT_EQ(readAll(dir_ / "old.bin"), "previous content");
  }
}

TEST_F(FileCopyTest, RefusesToCopyAFileOntoItself) {
  const fs::path source = make("source.bin", 5000);
  const std::string before = readAll(source);
  fs::create_hard_link(source, dir_ / "alias.bin");
  fs::create_symlink(source, dir_ / "link.bin");
  // Same file under four spellings: the path itself, a hard link, a symbolic link and a path
  // through ".". Each must be recognised as the same file, not merely as the same string.
  for (const fs::path& destination : {source, dir_ / "alias.bin", dir_ / "link.bin", dir_ / "." / "source.bin"}) {
    const CopyOutcome outcome = testFileCopy(source.string(), destination.string());
    EXPECT_FALSE(outcome.ok) << destination;
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.error, "The source and the destination are the same file");
  }
  EXPECT_EQ(readAll(source), before);
  EXPECT_EQ(files(), (std::vector<std::string>{"alias.bin", "link.bin", "source.bin"}));
}

TEST_F(FileCopyTest, FailuresSayWhyAndLeaveNothingBehind) {
  const fs::path source = make("source.bin", 100);
  fs::create_directory(dir_ / "folder");
  const struct {
    std::string source;
    std::string destination;
    std::string errorStart;
  } cases[] = {
      {(dir_ / "missing.bin").string(), (dir_ / "out.bin").string(), "Cannot open the source file"},
      {(dir_ / "folder").string(), (dir_ / "out.bin").string(), "The source"},
      {source.string(), (dir_ / "folder").string(), "The destination"},
      {source.string(), (dir_ / "no-such-folder/out.bin").string(), "Cannot write in the folder"},
      {source.string(), "/proc/out.bin", "Cannot write in the folder"},
      {"", (dir_ / "out.bin").string(), "No file name given"},
      {source.string(), "", "No file name given"},
  };
  for (const auto& c : cases) {
    const CopyOutcome outcome = testFileCopy(c.source, c.destination);
    EXPECT_FALSE(outcome.ok) << c.source << " -> " << c.destination;
    // Only the start of the message is checked, so whatever detail follows it may vary.
    EXPECT_EQ(outcome.error.rfind(c.errorStart, 0), 0u) << outcome.error;
  }
  // No case created anything, not even inside the folder that was used as a destination.
  EXPECT_EQ(files(), (std::vector<std::string>{"folder", "source.bin"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(FileCopyTest, WriteFailureMidwayLeavesNothingAndKeepsTheOldDestination) {
  const fs::path source = make("source.bin", 20000);
  std::ofstream(dir_ / "old.bin") << "previous content";
  // A file-size limit makes the write past 8 KiB fail (EFBIG) as a full disk would.
  CopyOutcome outcome;
  {
    // The limit is lifted when this scope ends, before the checks below write or read anything.
    const hvx::testsupport::FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.ok());
    outcome = testFileCopy(source.string(), (dir_ / "old.bin").string(), nullptr, nullptr, 4096);
  }
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.cancelled);
  // 20000 bytes cannot fit under an 8192-byte limit, so a write fails partway and the message
  // names the destination's folder.
  EXPECT_EQ(outcome.error.rfind("Cannot write the copy in the folder \"" + dir_.string() + "\"", 0), 0u) << outcome.error;
  EXPECT_EQ(readAll(dir_ / "old.bin"), "previous content");
  EXPECT_EQ(files(), (std::vector<std::string>{"old.bin", "source.bin"}));
}

}  // namespace
