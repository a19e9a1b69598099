// The lock that keeps one running program per data folder, taken in this process: every take
// opens the lock file anew, so a second take here meets the first as another program would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "desk/main/data_folder_lock.h"
#include "desk/main/session_log.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using State = DataFolderLock::State;

TEST(DataFolderLock, OneHolderAtATimeAndFreeOnceItGoes) {
  TempFolder folder("hvx-lock");
  {
    DataFolderLock first = DataFolderLock::take(folder.path());
    ASSERT_EQ(first.state(), State::kHeld) << first.error();
    EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeldElsewhere);
    DataFolderLock moved = std::move(first);
    EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeldElsewhere) << "a moved lock stays held";
  }
  EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeld);
}

// A second program is told why in one box and ends; the logs of the first are not touched.
TEST(DataFolderLock, ASecondProgramIsToldAndLeavesTheLogsAlone) {
  TempFolder folder("hvx-lock");
  const std::string log = folder.path() + "/" + kSessionLogFileName;
  const std::string previous = previousSessionLogPath(log);
  WriteFile(log, "header\r\nresults of the first program\r\n");
  WriteFile(previous, "results of the run before\r\n");
  DataFolderLock first;
  ASSERT_TRUE(claimDataFolder(folder.path(), first));
  const auto before = folder.entries();

  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  DataFolderLock second;
  EXPECT_FALSE(claimDataFolder(folder.path(), second));
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Another HalvexDesk is already running with the data folder " + folder.path() +
                                           ". Only one can keep its session log; this one ends now.");
  EXPECT_EQ(ui.messageBoxes()[0].title, "HalvexDesk");
  EXPECT_EQ(folder.entries(), before);
  EXPECT_EQ(ReadFile(log), "header\r\nresults of the first program\r\n");
  EXPECT_EQ(ReadFile(previous), "results of the run before\r\n");
}

// Whatever stands under the lock file's name is never opened, followed or emptied: a regular
// file is locked as it is; anything else is moved aside and a new file of our own is locked.
TEST(DataFolderLock, TheLockFileIsARegularFileOfOurOwn) {
  const struct {
    const char* what;
    void (*make)(const std::string& lock, const std::string& outside);
    bool movedAside;
  } cases[] = {
      {"a regular file with content", [](const std::string& lock, const std::string&) { WriteFile(lock, "kept\n"); },
       false},
      {"a link to the user's file",
       [](const std::string& lock, const std::string& outside) { ASSERT_EQ(::symlink(outside.c_str(), lock.c_str()), 0); },
       true},
      {"a dangling link",
       [](const std::string& lock, const std::string& outside) {
         ASSERT_EQ(::symlink((outside + ".missing").c_str(), lock.c_str()), 0);
       },
       true},
      {"a FIFO", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, true},
      {"a folder", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("hvx-lock");
    TempFolder elsewhere("hvx-lock-outside");
    const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
    const std::string outside = elsewhere.path() + "/notes.txt";
    WriteFile(outside, "the user's own notes\n");
    c.make(lock, outside);

    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    DataFolderLock held;
    ASSERT_TRUE(claimDataFolder(folder.path(), held));
    EXPECT_EQ(held.state(), State::kHeld) << held.error();
    EXPECT_EQ(!held.setAside().empty(), c.movedAside) << held.setAside();
    EXPECT_EQ(ui.messageBoxes().size(), c.movedAside ? 1u : 0u);
    struct stat info {};
    ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(outside), "the user's own notes\n");
    if (!c.movedAside) EXPECT_EQ(ReadFile(lock), "kept\n");
    if (c.movedAside) EXPECT_EQ(::lstat(held.setAside().c_str(), &info), 0) << "moved, not deleted";
    EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeldElsewhere);
  }
}

// A folder where no lock can be made (its parent is a regular file) does not stop the program.
TEST(DataFolderLock, AFolderWithoutRoomForTheLockLetsTheProgramRun) {
  TempFolder parent("hvx-lock");
  WriteFile(parent.path() + "/file", "not a folder\n");
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  DataFolderLock lock;
  EXPECT_TRUE(claimDataFolder(parent.path() + "/file/data", lock));
  EXPECT_EQ(lock.state(), State::kUnavailable);
  EXPECT_NE(lock.error().find("Not a directory"), std::string::npos) << lock.error();
  EXPECT_TRUE(ui.messageBoxes().empty());
}

}  // namespace
}  // namespace hvx::desk
