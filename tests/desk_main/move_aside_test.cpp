// Moving a file that cannot serve aside: to a free name beside it, never onto a taken one, and
// where no name is free, not at all; the session log, the settings file and the data folder's
// lock all move aside this one way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desk/main/data_folder_lock.h"
#include "desk/main/session_log.h"
#include "desk/main/settings_store.h"
#include "desk/main/user_file.h"
#include "platform/fakes/recording_ui.h"
#include "platform/regular_file.h"
#include "tests/runtime/fixed_clock.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The names a file is moved aside to at `when`, in the order they are tried: the day, then the
// day and time, then numbered from 2.
std::vector<std::string> setAsideNames(const std::string& path, const DateTime& when) {
  const std::string day = std::to_string(when.year) + "-" + twoDigits(when.month) + "-" + twoDigits(when.day);
  const std::string time = twoDigits(when.hour) + twoDigits(when.minute) + twoDigits(when.second);
  std::vector<std::string> names = {path + ".bad-" + day, path + ".bad-" + day + "-" + time};
  for (int n = 2; n < kSetAsideNames; ++n) names.push_back(path + ".bad-" + day + "-" + time + "-" + std::to_string(n));
  return names;
}

// The clock held still at the moment the test starts, so that the names are known.
class MoveAside : public ::testing::Test {
 protected:
  void SetUp() override { setClock(&clock_); }
  void TearDown() override { setClock(nullptr); }
  // Each of the first `count` names taken by a file of the user's that holds its own name.
  void takeNames(const std::string& path, size_t count) {
    const std::vector<std::string> names = setAsideNames(path, clock_.now());
    taken_.assign(names.begin(), names.begin() + static_cast<long>(count));
    for (const std::string& name : taken_) WriteFile(name, name);
  }
  // Every taken name still holds the user's file, as it was. Read without waiting: a FIFO
  // moved onto one of them is never opened.
  void expectTakenNamesKept() {
    size_t kept = 0;
    for (const std::string& name : taken_) kept += platform::readRegularFile(name, 4096) == name ? 1 : 0;
    EXPECT_EQ(kept, taken_.size()) << "a taken name was replaced";
  }
  testing::FixedClock clock_{clock().now()};
  std::vector<std::string> taken_;
};

TEST_F(MoveAside, TakesTheFirstFreeNameAndReplacesNone) {
  TempFolder folder("hvx-move-aside");
  const std::string file = folder.path() + "/SessionLog.log.txt";
  const std::vector<std::string> names = setAsideNames(file, clock_.now());
  for (const size_t taken : {size_t{0}, size_t{1}, size_t{2}, size_t{500}}) {
    SCOPED_TRACE(taken);
    WriteFile(file, "the file to move");
    takeNames(file, taken);
    const MovedAside moved = moveAside(file);
    ASSERT_TRUE(moved) << moved.whyNot;
    EXPECT_EQ(moved.to, names[taken]);
    EXPECT_EQ(ReadFile(moved.to), "the file to move");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
    expectTakenNamesKept();
    std::filesystem::remove(moved.to);
  }
  // A link is moved itself, not what it leads to.
  WriteFile(folder.path() + "/target", "the user's file");
  ASSERT_EQ(::symlink((folder.path() + "/target").c_str(), file.c_str()), 0);
  const MovedAside link = moveAside(file);
  ASSERT_TRUE(link) << link.whyNot;
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link.to)));
  EXPECT_EQ(ReadFile(folder.path() + "/target"), "the user's file");
}

TEST_F(MoveAside, WhenEveryNameIsTakenTheFileStaysAndTheReasonIsGiven) {
  TempFolder folder("hvx-move-aside");
  const std::string file = folder.path() + "/file";
  WriteFile(file, "the file to move");
  takeNames(file, kSetAsideNames);
  const MovedAside moved = moveAside(file);
  EXPECT_FALSE(moved);
  EXPECT_EQ(moved.to, "");
  EXPECT_EQ(moved.whyNot, "no free name is left beside it");
  EXPECT_EQ(ReadFile(file), "the file to move");
  expectTakenNamesKept();
}

// Each of the program's files that moves aside, where every name beside it is taken: the file
// stays where it was, no taken name is replaced, and the user is told why in one box.
TEST_F(MoveAside, TheProgramsFilesStayWhereTheyAreWhenNoNameIsFree) {
  const struct Case {
    const char* what;
    const char* name;
    std::function<void(const std::string& path)> make;
    // Does what the program does with the file; returns what the user was told.
    std::function<std::string(const std::string& folder, const std::string& path)> use;
    std::function<std::string(const std::string& folder, const std::string& path)> told;
  } cases[] = {
      {"a FIFO where the session log goes", kSessionLogFileName,
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [](const std::string&, const std::string& path) {
         const SessionLogOutcome outcome = startSessionLog(path, DateTime{2026, 12, 13, 9, 0, 0});
         EXPECT_FALSE(outcome.written);
         return outcome.error;
       },
       [](const std::string&, const std::string& path) {
         return "cannot move " + path + " aside (it is not a regular file): no free name is left beside it";
       }},
      {"a settings file that is no INI text", "HalvexDesk.ini",
       [](const std::string& path) { WriteFile(path, "this is no setting\n"); },
       [](const std::string&, const std::string& path) {
         IniSettingsStore store(path);
         store.SaveSetting("Settings", "UserName", "Ana");
         EXPECT_EQ(store.GetSetting("Settings", "UserName", ""), "Ana") << "kept in memory";
         return store.setAside();
       },
       [](const std::string&, const std::string&) { return std::string(); }},
      {"a FIFO where the data folder's lock goes", kDataFolderLockFileName,
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [](const std::string& folder, const std::string&) {
         DataFolderLock lock;
         EXPECT_TRUE(claimDataFolder(folder, lock));
         EXPECT_EQ(lock.state(), DataFolderLock::State::kUnavailable);
         EXPECT_EQ(lock.setAside(), "");
         return lock.error();
       },
       [](const std::string&, const std::string& path) {
         return path + " is not a regular file, and it cannot be moved aside (no free name is left beside it)";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("hvx-move-aside");
    const std::string path = folder.path() + "/" + c.name;
    c.make(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    takeNames(path, kSetAsideNames);
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scoped(ui);
    EXPECT_EQ(c.use(folder.path(), path), c.told(folder.path(), path));
    struct stat after {};
    EXPECT_TRUE(::lstat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino) << "the file stays where it was";
    if (S_ISREG(before.st_mode)) EXPECT_EQ(platform::readRegularFile(path, 4096), "this is no setting\n");
    expectTakenNamesKept();
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_NE(ui.messageBoxes()[0].text.find("no free name is left beside it"), std::string::npos)
        << ui.messageBoxes()[0].text;
  }
}

}  // namespace
}  // namespace hvx::desk
