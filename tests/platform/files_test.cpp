/*
 * Checks the platform's file helpers: where the user data folder is found from the environment and
 * when it is created, the folders of the executable and of loaded code, path joining, atomic
 * replacement of a file, and reads confined to regular files. Tests that touch the disk work in a
 * fresh per-process folder that is removed afterwards.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace hvx::platform;
using hvx::testsupport::ScopedEnv;

namespace {

// The whole content of a file; "" when it cannot be read.
std::string readAll(const fs::path& path) { return hvx::testsupport::ReadFile(path.string()); }


class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes out of each other's folders; remove_all clears
    // a folder left by an earlier run that had the same id.
    dir_ = fs::temp_directory_path() / ("hvx-files-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FilesTest, UserDataFolderFromTheEnvironmentCreatedOnDemand) {
  {
    // HVX_DATA_DIR wins when set; its trailing slash is dropped from the answer.
    const ScopedEnv data("HVX_DATA_DIR", (dir_ / "data/nested/").c_str());
    EXPECT_EQ(userDataFolder(false), (dir_ / "data/nested").string());
    // Passing false only computes the path: nothing is created.
    EXPECT_FALSE(fs::exists(dir_ / "data"));
    EXPECT_EQ(userDataFolder(), (dir_ / "data/nested").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "data/nested"));
  }
  {
    const ScopedEnv data("HVX_DATA_DIR", nullptr);
    const ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    // Without HVX_DATA_DIR, an absolute XDG_DATA_HOME gets "Halvex" appended.
    EXPECT_EQ(userDataFolder(), (dir_ / "xdg/Halvex").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "xdg/Halvex"));
    // The created folder is accessible to its owner alone (mode 0700).
    EXPECT_EQ(fs::status(dir_ / "xdg/Halvex").permissions() & fs::perms::all, fs::perms::owner_all);
  }
  {
    // An empty HVX_DATA_DIR and a relative XDG_DATA_HOME are both passed over, leaving
    // HOME/.local/share/Halvex.
    const ScopedEnv data("HVX_DATA_DIR", "");
    const ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    const ScopedEnv home("HOME", (dir_ / "home").c_str());
    EXPECT_EQ(userDataFolder(false), (dir_ / "home/.local/share/Halvex").string());
  }
}

TEST(Paths, ExecutableAndModuleFolders) {
  const std::string executable = executableFolder();
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(executable.front(), '/');
  // The test program lies in the build's tests folder, and the platform code is linked into it.
  EXPECT_TRUE(fs::exists(fs::path(executable) / "platform_files"));
  EXPECT_EQ(moduleFolder(), executable);
  // An address inside this program resolves to the executable's folder, and a null address to an
  // empty string.
  EXPECT_EQ(folderOfAddress(reinterpret_cast<const void*>(&executableFolder)), executable);
  // A function of the C library lies in the library's own folder.
  const std::string libc = folderOfAddress(reinterpret_cast<const void*>(&::getpid));
  EXPECT_FALSE(libc.empty());
  EXPECT_NE(libc, executable);
  EXPECT_EQ(folderOfAddress(nullptr), "");
}

TEST(Paths, JoinsWithOneSlash) {
  EXPECT_EQ(joinPath("/a", "b"), "/a/b");
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  // Slashes at the seam are merged to one, and an empty side yields the other side unchanged.
  EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(joinPath("/a", "/b"), "/a/b");
  EXPECT_EQ(joinPath("", "b"), "b");
  EXPECT_EQ(joinPath("/a", ""), "/a");
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesKeepingPermissions) {
  const fs::path path = dir_ / "log.txt";
  std::string error;
  ASSERT_TRUE(writeFileAtomically(path.string(), "first", &error)) << error;
  EXPECT_EQ(readAll(path), "first");
  // A new file gets the mode any new file gets: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(path).permissions()), 0666 & ~mask);

  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // Replacing the file keeps its existing 0600 mode rather than taking the new-file mode. The
  // content holds a NUL, so all 11 bytes must survive.
  ASSERT_TRUE(writeFileAtomically(path.string(), std::string("second\0line", 11), &error)) << error;
  EXPECT_EQ(readAll(path), std::string("second\0line", 11));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // No temporary file stays beside the target.
  EXPECT_EQ(files(), (std::vector<std::string>{"log.txt"}));
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTheOldFileAndNoTemporary) {
  fs::create_directory(dir_ / "folder");
  std::string error;
  EXPECT_FALSE(writeFileAtomically((dir_ / "folder").string(), "x", &error));
  // The error names the path that failed.
  EXPECT_NE(error.find("folder"), std::string::npos);
  EXPECT_FALSE(writeFileAtomically((dir_ / "missing/file.txt").string(), "x", &error));
  EXPECT_FALSE(writeFileAtomically("", "x"));

  // A write that fails midway (a file-size limit standing in for a full disk).
  std::ofstream(dir_ / "keep.txt") << "old";
  bool written = true;
  {
    // Four bytes cannot hold the 19-byte content, so the write fails partway.
    const hvx::testsupport::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    written = writeFileAtomically((dir_ / "keep.txt").string(), "much longer content", &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(readAll(dir_ / "keep.txt"), "old");
  EXPECT_EQ(files(), (std::vector<std::string>{"folder", "keep.txt"}));
}

// The user's files are read only when they are regular files: anything else is refused by
// its kind, at once, and a read stops at its bound.
TEST_F(FilesTest, OnlyRegularFilesAreReadAndOnlySoFar) {
  using Kind = RegularFileFailure::Kind;
  std::ofstream(dir_ / "plain") << "0123456789";
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(dir_ / "plain", dir_ / "to-plain");
  fs::create_symlink(dir_ / "pipe", dir_ / "to-pipe");
  fs::create_symlink("/dev/zero", dir_ / "to-zero");
  const struct {
    const char* name;
    std::optional<std::string> content;
    Kind kind;
    int error;
  } cases[] = {
      {"plain", "0123", Kind::kNone, 0},
      {"to-plain", "0123", Kind::kNone, 0},
      {"pipe", std::nullopt, Kind::kNotRegular, 0},
      {"to-pipe", std::nullopt, Kind::kNotRegular, 0},
      {"to-zero", std::nullopt, Kind::kNotRegular, 0},
      {"folder", std::nullopt, Kind::kNotRegular, 0},
      {"missing", std::nullopt, Kind::kCannotOpen, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to a failure so the test sees the call overwrite it with kNone on success.
    RegularFileFailure failure{Kind::kCannotRead, -1};
    // A bound of 4 yields "0123" from the ten-byte file; every non-regular target yields no
    // content.
    EXPECT_EQ(readRegularFile((dir_ / c.name).string(), 4, &failure), c.content);
    EXPECT_EQ(failure.kind, c.kind);
    if (c.kind == Kind::kCannotOpen) {
      EXPECT_EQ(failure.error, c.error);
    }
  }
  // Opened for appending: what is written lands at the end of the file looked at.
  const UniqueFd out(openRegularFile((dir_ / "to-plain").string(), O_WRONLY | O_APPEND | O_TRUNC));
  ASSERT_GE(out.get(), 0);
  ASSERT_EQ(::write(out.get(), "ab", 2), 2);
  EXPECT_EQ(readAll(dir_ / "plain"), "0123456789ab") << "O_TRUNC is not honoured";
  // A FIFO is refused with -1 instead of the open waiting for a reader, as a plain open of a FIFO
  // for writing would.
  EXPECT_EQ(openRegularFile((dir_ / "pipe").string(), O_WRONLY), -1);
}

}  // namespace
