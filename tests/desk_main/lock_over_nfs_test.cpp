// The data folder's lock under NFS's rule. flock over NFS is emulated with byte-range locks on
// the server, and an exclusive one is refused (EBADF) on a descriptor that is not open for
// writing; a folder cannot be opened for writing at all. This program's flock keeps that rule
// in front of the system's, so every lock taken here is taken as on an NFS data folder.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "desk/main/data_folder_lock.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/program_as_user.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/temp_folder.h"

extern "C" int flock(int fd, int operation) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
  const int flags = ::fcntl(fd, F_GETFL);
  if ((operation & LOCK_EX) != 0 && flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return real(fd, operation);
}

namespace hvx::desk {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;
using State = DataFolderLock::State;

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// A program's lock on an NFS data folder is held, and a second program finds it held.
TEST(LockOverNfs, TheProgramsOwnLockFileIsHeld) {
  for (const bool leftBefore : {false, true}) {
    SCOPED_TRACE(leftBefore ? "the lock file a program before left" : "a new lock file");
    TempFolder folder("hvx-nfs-lock");
    if (leftBefore) WriteFile(folder.path() + "/" + kDataFolderLockFileName, "");
    DataFolderLock first = DataFolderLock::take(folder.path());
    EXPECT_EQ(first.state(), State::kHeld) << first.error();
    EXPECT_EQ(DataFolderLock::take(folder.path()).state(), State::kHeldElsewhere);
  }
}

// Another user's lock file that this user may read but not write (root's, mode 644) cannot be
// locked on NFS: held or not, the program cannot tell whether another one runs there; it says
// why and ends, and the file stays where it is.
TEST(LockOverNfs, AnotherUsersLockFileThatCannotBeWrittenLeavesTheProgramUnsure) {
  if (::geteuid() != 0) GTEST_SKIP() << "a lock file of another user is made here only as root";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by a running program of root's" : "not held");
    TempFolder folder("hvx-nfs-lock");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
    DataFolderLock first;
    if (held) {
      first = DataFolderLock::take(folder.path());
      ASSERT_EQ(first.state(), State::kHeld) << first.error();
    } else {
      WriteFile(lock, "");
    }
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);

    platform::fakes::RecordingUi ui;
    platform::fakes::ScopedUi scopedUi(ui);
    DataFolderLock second;
    bool claimed = true;
    ASSERT_TRUE(testsupport::onThreadOfAnotherUser([&] { claimed = claimDataFolder(folder.path(), second); }))
        << "as root, this process cannot act as another user (setfsuid)";
    EXPECT_FALSE(claimed);
    EXPECT_EQ(second.state(), State::kMayBeHeldElsewhere);
    const std::string why = lock +
                            " cannot be opened for writing (Permission denied), and opened for reading it cannot be "
                            "locked (Bad file descriptor)";
    EXPECT_EQ(second.error(), why);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, mayBeRunningText(folder.path(), why));
    struct stat now {};
    EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_mode == before.st_mode)
        << "the lock file stays where it is, as it was";
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{kDataFolderLockFileName});
  }
}

// A folder cannot be opened for writing, so on NFS it cannot be locked while an odd lock file
// is moved aside: the file stays, and the program runs without a lock and says so.
TEST(LockOverNfs, AnOddLockFileStaysAndTheUserIsTold) {
  TempFolder folder("hvx-nfs-lock");
  const std::string lock = folder.path() + "/" + kDataFolderLockFileName;
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  DataFolderLock held;
  EXPECT_TRUE(claimDataFolder(folder.path(), held));
  EXPECT_EQ(held.state(), State::kUnavailable);
  const std::string why = lock +
                          " is not a regular file, and it cannot be moved aside (the data folder cannot be locked (Bad "
                          "file descriptor))";
  EXPECT_EQ(held.error(), why);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, unlockedDataFolderText(folder.path(), why));
  struct stat now {};
  EXPECT_TRUE(::lstat(lock.c_str(), &now) == 0 && S_ISFIFO(now.st_mode));
}

// A read-only NFS data folder: its lock file cannot be opened for writing and refuses a lock
// through reading, and no program can have one there: the program runs, says so and leaves the
// session log as it is.
TEST(LockOverNfs, OnAReadOnlyFileSystemNoLockCanBeHadAndTheUserIsTold) {
  TempFolder folder("hvx-nfs-lock");
  WriteFile(folder.path() + "/" + kDataFolderLockFileName, "");
  testsupport::ReadOnlyView view(folder.path());
  if (!view.available()) GTEST_SKIP() << view.reason();
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scopedUi(ui);
  DataFolderLock held;
  EXPECT_TRUE(claimDataFolder(view.path(), held));
  EXPECT_EQ(held.state(), State::kUnavailable);
  const std::string why = view.path() + "/" + kDataFolderLockFileName +
                          " cannot be opened for writing (Read-only file system), and opened for reading it cannot "
                          "be locked (Bad file descriptor)";
  EXPECT_EQ(held.error(), why);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, unlockedDataFolderText(view.path(), why));
}

}  // namespace
}  // namespace hvx::desk
