// The lock that keeps one running program per data folder, taken in this process: every take
// opens the lock file anew, so a second take here meets the first as another program would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desk/main/data_folder_lock.h"
#include "desk/main/session_log.h"
#include "platform/fakes/recording_ui.h"
#include "platform/unique_fd.h"
#include "tests/support/node_watch.h"
#include "tests/support/program_as_user.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

using testsupport::ReadFile;
using testsupport::Place;
using testsupport::ScratchMount;
using testsupport::everyPlace;
using testsupport::placeName;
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

// Two programs meet an odd lock file at once: while this one waits for the folder to move the
// FIFO aside, the other moves it and makes a lock file of its own. This one looks again once
// it has the folder, and takes its lock on that file rather than moving it as well.
TEST(DataFolderLock, AnOddLockFileSetRightByAnotherProgramMeanwhileIsUsedAsItIs) {
  TempFolder folder("hvx-lock");
  const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
  // The other program holds the folder while it sets the name right.
  const platform::UniqueFd other(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  testsupport::NodeWatch watch(folder.path());
  ASSERT_TRUE(watch.watching());
  DataFolderLock held;
  std::thread program([&] { held = DataFolderLock::take(folder.path()); });
  // This program opens the folder to lock it once it has looked at the FIFO (its looks before
  // are path-only, which inotify does not report).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool waiting = false;
  while (!(waiting = (watch.events() & IN_OPEN) != 0) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool moved = ::rename(lock.c_str(), (lock + ".bad-by-the-other").c_str()) == 0;
  WriteFile(lock, "");
  struct stat made {};
  ::lstat(lock.c_str(), &made);
  ::flock(other.get(), LOCK_UN);
  program.join();
  ASSERT_TRUE(waiting) << "the program never opened the folder to lock it";
  ASSERT_TRUE(moved);

  EXPECT_EQ(held.state(), State::kHeld) << held.error();
  EXPECT_EQ(held.setAside(), "");
  struct stat now {};
  EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && now.st_ino == made.st_ino) << "the other program's lock file stays";
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{kDataFolderLockFileName, std::string(kDataFolderLockFileName) +
                                                                                     ".bad-by-the-other"}));
}

// On a read-only file system the lock file cannot be opened for writing; a local one still
// grants a lock through a descriptor open for reading, so the folder is held as anywhere else.
TEST(DataFolderLock, OnAReadOnlyFileSystemTheLockFileIsLockedOpenedForReading) {
  TempFolder folder("hvx-lock");
  WriteFile(folder.path() + "/" + kDataFolderLockFileName, "");
  testsupport::ReadOnlyView view(folder.path());
  if (!view.available()) GTEST_SKIP() << view.reason();
  DataFolderLock first = DataFolderLock::take(view.path());
  EXPECT_EQ(first.state(), State::kHeld) << first.error();
  EXPECT_EQ(DataFolderLock::take(view.path()).state(), State::kHeldElsewhere);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{kDataFolderLockFileName});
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

using testsupport::kNobody;
using testsupport::onThreadOfAnotherUser;

class UnopenableLockFile : public ::testing::TestWithParam<Place> {};

// Whether a lock file is held is learnt only by taking its lock on the opened file, opened for
// writing as a lock over NFS needs. One the program's user cannot open so is set right only when
// that user owns it (its permission bits are put back as they were): when free, it is moved
// aside as it was and a fresh one is locked, so a second and a third program still find the
// folder held; when held, the folder is held. Another user's file that this user may read is
// tried opened for reading (a local file system allows that lock). One of another user that
// cannot be opened at all (root's, left by a run with umask 077) cannot be tried: held or not,
// it stays where it is and the program ends, saying why.
TEST_P(UnopenableLockFile, IsMovedAsideOnlyWhenProvenFree) {
  const bool root = ::geteuid() == 0;
  std::optional<ScratchMount> mount;
  std::optional<TempFolder> temporary;
  std::string base;
  if (GetParam().mount) {
    mount.emplace(*GetParam().mount);
    if (!mount->available()) GTEST_SKIP() << mount->reason();
    base = mount->path();
  } else {
    temporary.emplace("hvx-lock");
    base = temporary->path();
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
  }
  int number = 0;
  enum class Outcome { kMovedAside, kHeldElsewhere, kCannotTell };
  enum Holder { kNone, kThisUser, kRoot };
  const struct {
    const char* what;
    bool othersFile;   // root's, where the program is another user's
    mode_t mode;
    Holder heldBy;     // the running program that holds it
    Outcome outcome;
  } cases[] = {
      {"the user's own lock file of mode 000", false, 0, kNone, Outcome::kMovedAside},
      {"the user's own lock file of mode 000, held by a running program", false, 0, kThisUser, Outcome::kHeldElsewhere},
      {"the user's own lock file of mode 444", false, 0444, kNone, Outcome::kMovedAside},
      {"the user's own lock file of mode 444, held by a running program", false, 0444, kThisUser,
       Outcome::kHeldElsewhere},
      {"root's lock file of mode 600", true, 0600, kNone, Outcome::kCannotTell},
      {"root's lock file of mode 600, held by a running program of root's", true, 0600, kRoot, Outcome::kCannotTell},
      {"root's lock file of mode 644, held by a running program of root's", true, 0644, kRoot, Outcome::kHeldElsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.othersFile && !root) continue;
    // A data folder of its own, the other user's folder as well.
    const std::string folder = base + "/case-" + std::to_string(++number);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string lock = folder + "/" + kDataFolderLockFileName;
    WriteFile(lock, "");
    if (root && !c.othersFile) {
      ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
    }
    // A running program took its lock before the file got its mode.
    DataFolderLock first;
    if (c.heldBy == kRoot) first = DataFolderLock::take(folder);
    if (c.heldBy == kThisUser) ASSERT_TRUE(onThreadOfAnotherUser([&] { first = DataFolderLock::take(folder); }));
    if (c.heldBy != kNone) {
      ASSERT_EQ(first.state(), State::kHeld) << first.error();
    }
    ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);

    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    DataFolderLock held;
    State second = State::kUnavailable, third = State::kUnavailable;
    bool cannotOpenForWriting = false;
    const bool switched = onThreadOfAnotherUser([&] {
      const int fd = ::open(lock.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      cannotOpenForWriting = fd < 0 && errno == EACCES;
      if (fd >= 0) ::close(fd);
      claimDataFolder(folder, held);
      second = DataFolderLock::take(folder).state();
      third = DataFolderLock::take(folder).state();
    });
    if (!switched) GTEST_SKIP() << "as root, this process cannot act as another user (setfsuid)";
    if (!cannotOpenForWriting) GTEST_SKIP() << "this process opens a file of mode " << std::oct << c.mode << " for writing";

    // Every case is judged to its end: no check stops the cases after it.
    struct stat now {};
    const std::string told =
        c.outcome == Outcome::kMovedAside
            ? "The lock file " + lock + " could not be used: it cannot be opened" +
                  ((c.mode & S_IRUSR) != 0 ? " for writing" : "") + " (Permission denied).\n\nIt was moved to " +
                  held.setAside() + "."
            : c.outcome == Outcome::kHeldElsewhere ? anotherProgramRunningText(folder)
                                                   : mayBeRunningText(folder, lock + " cannot be opened (Permission denied)");
    std::vector<std::string> said;
    for (const auto& box : ui.messageBoxes()) said.push_back(box.text);
    EXPECT_EQ(said, std::vector<std::string>{told});
    if (c.outcome == Outcome::kMovedAside) {
      EXPECT_EQ(held.state(), State::kHeld) << held.error();
      EXPECT_EQ(second, State::kHeldElsewhere);
      EXPECT_EQ(third, State::kHeldElsewhere);
      EXPECT_TRUE(!held.setAside().empty() && ::lstat(held.setAside().c_str(), &now) == 0 &&
                  now.st_ino == before.st_ino && now.st_mode == before.st_mode)
          << "moved aside as it was, not deleted: " << held.setAside();
      EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && (now.st_mode & 0777) == 0644) << "a fresh lock file";
    } else {
      const State expected = c.outcome == Outcome::kHeldElsewhere ? State::kHeldElsewhere : State::kMayBeHeldElsewhere;
      EXPECT_EQ(held.state(), expected) << held.error();
      EXPECT_EQ(second, expected);
      EXPECT_TRUE(held.setAside().empty()) << held.setAside();
      EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_mode == before.st_mode)
          << "the lock file stays where it is, as it was";
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{kDataFolderLockFileName}) << "nothing moved aside";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, UnopenableLockFile, everyPlace(), placeName);

// The access modes of this process's descriptors open on the node at `path`, read from
// /proc/self/fdinfo: O_RDONLY, O_WRONLY or O_RDWR each.
std::vector<int> openModesOf(const std::string& path) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) return {};
  std::vector<int> modes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat open {};
    if (::stat(entry.path().c_str(), &open) != 0 || open.st_dev != node.st_dev || open.st_ino != node.st_ino) continue;
    const std::string info = ReadFile("/proc/self/fdinfo/" + entry.path().filename().string());
    const size_t flags = info.find("flags:");
    if (flags != std::string::npos) modes.push_back(std::stoi(info.substr(flags + 6), nullptr, 8) & O_ACCMODE);
  }
  return modes;
}

// flock over NFS is emulated with byte-range locks, and an exclusive one needs a descriptor
// open for writing: however the lock file came to be, the lock is held through one.
TEST(DataFolderLock, TheLockIsHeldThroughADescriptorOpenForWriting) {
  const struct {
    const char* what;
    void (*make)(const std::string& lock);
  } cases[] = {
      {"a new lock file", [](const std::string&) {}},
      {"the lock file a program before left", [](const std::string& lock) { WriteFile(lock, ""); }},
      {"the user's lock file that is read-only for its owner",
       [](const std::string& lock) {
         WriteFile(lock, "");
         ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
       }},
      {"a fresh lock file in place of a FIFO", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder("hvx-lock");
    const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
    c.make(lock);
    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    DataFolderLock held;
    ASSERT_TRUE(claimDataFolder(folder.path(), held));
    ASSERT_EQ(held.state(), State::kHeld) << held.error();
    EXPECT_EQ(openModesOf(lock), std::vector<int>{O_RDWR});
  }
}

// A new lock file can be opened by every user whatever the program's umask, so that a program
// of another user on the folder finds it held rather than unopenable.
TEST(DataFolderLock, ANewLockFileCanBeOpenedByEveryUserWhateverTheUmask) {
  TempFolder folder("hvx-lock");
  const mode_t umask = ::umask(077);
  DataFolderLock lock = DataFolderLock::take(folder.path());
  ::umask(umask);
  ASSERT_EQ(lock.state(), State::kHeld) << lock.error();
  struct stat info {};
  ASSERT_EQ(::lstat((folder.path() + "/" + kDataFolderLockFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace hvx::desk
