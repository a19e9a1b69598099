#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace hvx::platform;

namespace {

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hvx-copy-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path make(const std::string& name, size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    std::ofstream(dir_ / name, std::ios::binary) << data;
    return dir_ / name;
  }
  // Only the named files remain: no partial copies were left behind.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileCopyTest, CopiesInChunksAndReportsEveryStep) {
  const fs::path source = make("source.bin", 10000);
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  const CopyOutcome outcome = copyFileWithProgress(
      source, (dir_ / "copy.bin").string(),
      [&](uint64_t total, uint64_t done) {
        calls.emplace_back(total, done);
        return CopyDecision::kContinue;
      },
      nullptr, 4096);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.bytesCopied, 10000u);
  EXPECT_EQ(readAll(dir_ / "copy.bin"), readAll(source));
  EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 0}, {10000, 4096}, {10000, 8192}, {10000, 10000}}));
  EXPECT_EQ(files(), (std::vector<std::string>{"copy.bin", "source.bin"}));
}

TEST_F(FileCopyTest, EmptyFileAndReplacingAnExistingDestination) {
  const fs::path empty = make("empty.bin", 0);
  int calls = 0;
  CopyOutcome outcome = copyFileWithProgress(empty, (dir_ / "out.bin").string(), [&](uint64_t total, uint64_t done) {
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(done, 0u);
    ++calls;
    return CopyDecision::kContinue;
  });
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fs::file_size(dir_ / "out.bin"), 0u);

  const fs::path source = make("source.bin", 300);
  outcome = copyFileWithProgress(source, (dir_ / "out.bin").string());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(readAll(dir_ / "out.bin"), readAll(source));
}

TEST_F(FileCopyTest, CancelByCallbackOrFlagRemovesThePartialCopyAndKeepsTheOldDestination) {
  const fs::path source = make("source.bin", 20000);
  std::ofstream(dir_ / "old.bin") << "previous content";

  bool cancel = false;
  int calls = 0;
  // The progress routine sets the caller's flag, as a tester does when it notices an abort.
  CopyOutcome outcome = copyFileWithProgress(
      source, (dir_ / "old.bin").string(),
      [&](uint64_t, uint64_t done) {
        ++calls;
        if (done >= 8192) cancel = true;
        return CopyDecision::kContinue;
      },
      &cancel, 4096);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.bytesCopied, 8192u);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_EQ(readAll(dir_ / "old.bin"), "previous content");

  outcome = copyFileWithProgress(source, (dir_ / "new.bin").string(),
                                 [](uint64_t, uint64_t) { return CopyDecision::kCancel; });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.bytesCopied, 0u);
  EXPECT_EQ(files(), (std::vector<std::string>{"old.bin", "source.bin"}));
}

TEST_F(FileCopyTest, RefusesToCopyAFileOntoItself) {
  const fs::path source = make("source.bin", 5000);
  const std::string before = readAll(source);
  fs::create_hard_link(source, dir_ / "alias.bin");
  fs::create_symlink(source, dir_ / "link.bin");
  for (const fs::path& destination : {source, dir_ / "alias.bin", dir_ / "link.bin", dir_ / "." / "source.bin"}) {
    const CopyOutcome outcome = copyFileWithProgress(source.string(), destination.string());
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
      {"", (dir_ / "out.bin").string(), "No file name given"},
      {source.string(), "", "No file name given"},
  };
  for (const auto& c : cases) {
    const CopyOutcome outcome = copyFileWithProgress(c.source, c.destination);
    EXPECT_FALSE(outcome.ok) << c.source << " -> " << c.destination;
    EXPECT_EQ(outcome.error.rfind(c.errorStart, 0), 0u) << outcome.error;
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"folder", "source.bin"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(FileCopyTest, WriteFailureMidwayRemovesThePartialCopyAndKeepsTheOldDestination) {
  const fs::path source = make("source.bin", 20000);
  std::ofstream(dir_ / "old.bin") << "previous content";
  // A file-size limit makes the write past 8 KiB fail (EFBIG) as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 8192;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const CopyOutcome outcome = copyFileWithProgress(source.string(), (dir_ / "old.bin").string(), nullptr, nullptr, 4096);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.error.rfind("Cannot write the destination file", 0), 0u) << outcome.error;
  EXPECT_EQ(readAll(dir_ / "old.bin"), "previous content");
  EXPECT_EQ(files(), (std::vector<std::string>{"old.bin", "source.bin"}));
}

TEST_F(FileCopyTest, KeepsTheSourcePermissions) {
  const fs::path source = make("script.sh", 10);
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                              fs::perms::group_read);
  ASSERT_TRUE(copyFileWithProgress(source.string(), (dir_ / "copy.sh").string()).ok);
  EXPECT_EQ(fs::status(dir_ / "copy.sh").permissions(), fs::status(source).permissions());
}

}  // namespace
