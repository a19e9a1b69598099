// The lock that keeps one running program per data folder, taken in this process: every take
// opens the lock file anew, so a second take here meets the first as another program would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
    if (!c.movedAside) {
      EXPECT_EQ(ReadFile(lock), "kept\n");
    } else {
      EXPECT_EQ(::lstat(held.setAside().c_str(), &info), 0) << "moved, not deleted";
    }
    EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeldElsewhere);
  }
}

// A folder where no lock can be made (its parent is a regular file) does not stop the program;
// the user is told, and the program leaves the session log alone (see DeskApplication).
TEST(DataFolderLock, AFolderWithoutRoomForTheLockLetsTheProgramRunAndSaysSo) {
  TempFolder parent("hvx-lock");
  WriteFile(parent.path() + "/file", "not a folder\n");
  const std::string folder = parent.path() + "/file/data";
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  DataFolderLock lock;
  EXPECT_TRUE(claimDataFolder(folder, lock));
  EXPECT_EQ(lock.state(), State::kUnavailable);
  EXPECT_EQ(lock.error(), folder + "/HalvexDesk.lock cannot be opened (Not a directory)");
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text,
            "The data folder " + folder + " cannot be locked: " + folder +
                "/HalvexDesk.lock cannot be opened (Not a directory).\n\nAnother HalvexDesk started on it would not be "
                "noticed, so the session log there is left as it is and no new one is started.");
}

// Runs `work` on a thread of its own, as a user other than the one that made the files here
// when this process runs as root (a mode of 000 does not stop root): that thread's file-system
// user is "nobody", which setfsuid sets for the calling thread only. False when root could not
// switch.
constexpr uid_t kNobody = 65534;
bool onThreadOfAnotherUser(const std::function<void()>& work) {
  bool switched = true;
  std::thread other([&] {
    if (::geteuid() == 0) {
      ::setfsgid(kNobody);
      ::setfsuid(kNobody);
      switched = ::setfsuid(static_cast<uid_t>(-1)) == kNobody;
    }
    if (switched) work();
  });
  other.join();
  return switched;
}

// A lock file this user cannot open (made unreadable, or left by a run as root) is moved aside
// and a fresh one is locked, as the other odd forms are, so a second and a third program still
// find the folder held. One that another program holds locked right now stays where it is, and
// the folder counts as held: moving it would let two programs share the folder.
TEST(DataFolderLock, ALockFileThisUserCannotOpenStillKeepsOneProgram) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    bool needsRoot;   // the lock file is root's, the program another user's
    // Makes the lock file; may take the lock in `first` as another program would.
    void (*make)(const std::string& lock, const std::string& folder, DataFolderLock& first);
    bool movedAside;
  } cases[] = {
      {"a lock file of mode 000", false,
       [](const std::string& lock, const std::string&, DataFolderLock&) {
         WriteFile(lock, "");
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
         }
         ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
       },
       true},
      {"a lock file left by a run as root", true,
       [](const std::string& lock, const std::string&, DataFolderLock&) {
         WriteFile(lock, "");
         ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
       },
       true},
      {"the lock of a running program (root's, where this runs as root)", false,
       [](const std::string&, const std::string& folder, DataFolderLock& first) {
         first = DataFolderLock::take(folder);
         ASSERT_EQ(first.state(), State::kHeld) << first.error();
       },
       false},
      {"the lock of a running program, made unreadable", false,
       [](const std::string& lock, const std::string& folder, DataFolderLock& first) {
         first = DataFolderLock::take(folder);
         ASSERT_EQ(first.state(), State::kHeld) << first.error();
         ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    TempFolder folder("hvx-lock");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);   // the other user's folder as well
    const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
    DataFolderLock first;
    c.make(lock, folder.path(), first);
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);

    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    DataFolderLock held;
    State second = State::kUnavailable, third = State::kUnavailable;
    bool cannotOpen = false;
    const bool switched = onThreadOfAnotherUser([&] {
      const int fd = ::open(lock.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      cannotOpen = fd < 0 && errno == EACCES;
      if (fd >= 0) ::close(fd);
      if (!cannotOpen && c.movedAside) return;
      claimDataFolder(folder.path(), held);
      second = DataFolderLock::take(folder.path()).state();
      third = DataFolderLock::take(folder.path()).state();
    });
    if (!switched) GTEST_SKIP() << "as root, this process cannot act as another user (setfsuid)";
    if (c.movedAside && !cannotOpen) GTEST_SKIP() << "this process opens a file of mode 000";

    // Every case is judged to its end: no check stops the cases after it.
    struct stat now {};
    const std::vector<std::string> told = {
        c.movedAside ? "The lock file " + lock + " could not be used: it cannot be opened (Permission denied).\n\n" +
                           "It was moved to " + held.setAside() + "."
                     : anotherProgramRunningText(folder.path())};
    std::vector<std::string> said;
    for (const auto& box : ui.messageBoxes()) said.push_back(box.text);
    EXPECT_EQ(said, told);
    EXPECT_EQ(second, State::kHeldElsewhere);
    if (c.movedAside) {
      EXPECT_EQ(held.state(), State::kHeld) << held.error();
      EXPECT_EQ(third, State::kHeldElsewhere);
      EXPECT_TRUE(!held.setAside().empty() && ::lstat(held.setAside().c_str(), &now) == 0 &&
                  now.st_ino == before.st_ino && now.st_mode == before.st_mode)
          << "moved aside as it was, not deleted: " << held.setAside();
    } else {
      EXPECT_EQ(held.state(), State::kHeldElsewhere) << held.error();
      EXPECT_TRUE(held.setAside().empty()) << held.setAside();
      EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && now.st_ino == before.st_ino)
          << "the running program's lock stays where it is";
      EXPECT_EQ(folder.entries(), std::vector<std::string>{kDataFolderLockFileName});
    }
  }
}

}  // namespace
}  // namespace hvx::desk
