#include <gtest/gtest.h>
#include <sys/resource.h>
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
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using namespace hvx::platform;
using hvx::testsupport::ScopedEnv;

namespace {

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    const ScopedEnv data("HVX_DATA_DIR", (dir_ / "data/nested/").c_str());
    EXPECT_EQ(userDataFolder(false), (dir_ / "data/nested").string());
    EXPECT_FALSE(fs::exists(dir_ / "data"));
    EXPECT_EQ(userDataFolder(), (dir_ / "data/nested").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "data/nested"));
  }
  {
    const ScopedEnv data("HVX_DATA_DIR", nullptr);
    const ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    EXPECT_EQ(userDataFolder(), (dir_ / "xdg/Halvex").string());
    EXPECT_TRUE(fs::is_directory(dir_ / "xdg/Halvex"));
    EXPECT_EQ(fs::status(dir_ / "xdg/Halvex").permissions() & fs::perms::all, fs::perms::owner_all);
  }
  {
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
  ASSERT_TRUE(writeFileAtomically(path.string(), std::string("second\0line", 11), &error)) << error;
  EXPECT_EQ(readAll(path), std::string("second\0line", 11));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(files(), (std::vector<std::string>{"log.txt"}));
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTheOldFileAndNoTemporary) {
  fs::create_directory(dir_ / "folder");
  std::string error;
  EXPECT_FALSE(writeFileAtomically((dir_ / "folder").string(), "x", &error));
  EXPECT_NE(error.find("folder"), std::string::npos);
  EXPECT_FALSE(writeFileAtomically((dir_ / "missing/file.txt").string(), "x", &error));
  EXPECT_FALSE(writeFileAtomically("", "x"));

  // A write that fails midway (a file-size limit standing in for a full disk).
  std::ofstream(dir_ / "keep.txt") << "old";
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool written = writeFileAtomically((dir_ / "keep.txt").string(), "much longer content", &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(readAll(dir_ / "keep.txt"), "old");
  EXPECT_EQ(files(), (std::vector<std::string>{"folder", "keep.txt"}));
}

}  // namespace
