// A system tree's mount points are folders of the tree: the read-write kernels put their test
// file in the tree's folder, never in the machine's folder of the same name, and a mount point
// the tree does not hold is a drive that cannot be reached.
//
// The tree mounts D: on /etc, E: on a folder of the test's own outside the tree and F: on
// /boot. The machine's /etc and /boot are covered by stand-ins in a mount namespace of this
// process (tests/support/system_folder_shield.h), so even a kernel that went astray could
// never write to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "outside/drv/drive_locator.h"
#include "outside/drv/read_write_kernels.h"
#include "platform/unique_fd.h"
#include "tests/support/mount_point_tree.h"
#include "tests/support/system_folder_shield.h"
#include "tests/support/temp_folder.h"

namespace hvx::drv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Remembers the folder of the file each read and write goes to, from the file's own link in
// /proc/self/fd ("<folder>/#12345 (deleted)" for a file without a name).
class WhereIo : public BlockIo {
 public:
  std::set<std::string> folders;
  ssize_t readAt(int fd, void* buffer, size_t length, off_t offset) override {
    remember(fd);
    return BlockIo::readAt(fd, buffer, length, offset);
  }
  ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset) override {
    remember(fd);
    return BlockIo::writeAt(fd, buffer, length, offset);
  }

 private:
  void remember(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
      const std::string path(target, static_cast<size_t>(n));
      folders.insert(path.substr(0, path.rfind('/')));
    }
  }
};

// Every event in the folders watched: files made, opened, written or changed there.
class FolderEvents {
 public:
  explicit FolderEvents(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
      EXPECT_GE(::inotify_add_watch(fd_.get(), folder.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY | IN_ATTRIB), 0)
          << folder;
    }
  }
  // The names of the events queued so far ("" for the folder itself).
  std::vector<std::string> taken() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.emplace_back(event->len > 0 ? event->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  platform::UniqueFd fd_{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
};

std::string failureOf(const std::function<void()>& kernel) {
  try {
    kernel();
  } catch (const DrvFailure& failure) {
    return failure.what();
  }
  return "";
}

class TreeMountPoints : public ::testing::Test {
 protected:
  struct Mounted {
    int32_t number;            // 3 for D:
    std::string letter;        // "D"
    std::string mountPoint;    // as the tree's mount table names it
    std::string machineFolder; // the folder of that name outside the tree
  };

  // Stand-ins first: the tree must never be looked at while the machine's folders are bare.
  testsupport::SystemFolderShield shield{{"/etc", "/boot"}};
  testsupport::TempFolder userFolder{"hvx-user-folder"};
  testsupport::MountPointTree tree{{"/", "/etc", userFolder.path(), "/boot"}};
  platform::SysRoot root{tree.rootPath()};
  SpaceProbe space;

  // The drives whose machine folder this test may watch: the user's folder always, /etc and
  // /boot only behind their stand-ins (and only where the machine has them).
  std::vector<Mounted> drives() const {
    std::vector<Mounted> list{{4, "E", userFolder.path(), userFolder.path()}};
    if (!shield.available()) return list;
    for (const auto& [number, letter, folder] : {std::tuple{3, "D", "/etc"}, std::tuple{5, "F", "/boot"}}) {
      list.push_back({number, letter, folder, folder});
    }
    return list;
  }
  // The machine folders watched: the user's folder, and the stand-ins that exist.
  std::vector<std::string> watched() const {
    std::vector<std::string> folders{userFolder.path()};
    for (const std::string& folder : shield.shielded()) folders.push_back(folder);
    return folders;
  }
};

TEST_F(TreeMountPoints, TheTestFileIsMadeInTheTreesFolder) {
  if (!shield.available()) std::cerr << "only the user's folder is tried: " << shield.reason() << "\n";
  FolderEvents events(watched());
  for (const Mounted& mounted : drives()) {
    SCOPED_TRACE(mounted.letter + ": at " + mounted.mountPoint);
    const std::string inTree = fs::canonical(tree.makeFolder(mounted.mountPoint)).string();
    const platform::Drive drive = locateDrive(mounted.number, root);
    ASSERT_EQ(std::string(1, drive.letter), mounted.letter);
    ASSERT_EQ(drive.mountPoint, mounted.mountPoint);
    for (bool random : {false, true}) {
      WhereIo io;
      const DrvContext context{root, io, space};
      if (random) {
        randomReadWrite(drive, 1 << 20, 8, context);
      } else {
        sequentialReadWrite(drive, 1 << 20, context);
      }
      EXPECT_THAT(io.folders, ElementsAre(inTree)) << (random ? "random" : "sequential");
    }
    EXPECT_TRUE(fs::is_empty(inTree)) << "no file is left behind";
  }
  // The files were written in the tree (seen above); the machine's folders saw nothing.
  EXPECT_THAT(events.taken(), IsEmpty());
  EXPECT_THAT(userFolder.entries(), IsEmpty());
}

// A read-only medium is tested by reading its data twice: the data of the tree's folder, not
// the files of the machine's folder of that name (the user's folder holds one as a decoy).
TEST_F(TreeMountPoints, AReadOnlyMediumIsReadInTheTreesFolder) {
  testsupport::WriteFile(userFolder.path() + "/decoy.dat", std::string(64 << 10, 'x'));
  FolderEvents events(watched());
  for (const Mounted& mounted : drives()) {
    SCOPED_TRACE(mounted.letter + ": at " + mounted.mountPoint);
    const std::string inTree = fs::canonical(tree.makeFolder(mounted.mountPoint)).string();
    testsupport::WriteFile(inTree + "/track01.dat", std::string(48 << 10, 'a'));
    platform::Drive medium = locateDrive(mounted.number, root);
    medium.readOnly = true;
    WhereIo io;
    const DrvContext context{root, io, space};
    sequentialReadWrite(medium, 32 << 10, context);
    randomReadWrite(medium, 32 << 10, 4, context);
    EXPECT_THAT(io.folders, ElementsAre(inTree));
    EXPECT_EQ(failureOf([&] { sequentialReadWrite(medium, 64 << 10, context); }),
              "The medium in drive " + mounted.letter + ": is read-only and holds only 49152 bytes of readable "
              "data; the test asked to read 65536 bytes");
  }
  EXPECT_THAT(events.taken(), IsEmpty());
}

TEST_F(TreeMountPoints, AMountPointTheTreeLacksCannotBeReached) {
  FolderEvents events(watched());
  for (const Mounted& mounted : drives()) {
    SCOPED_TRACE(mounted.letter + ": at " + mounted.mountPoint);
    ASSERT_FALSE(fs::exists(tree.folderOf(mounted.mountPoint)));
    const platform::Drive drive = locateDrive(mounted.number, root);
    WhereIo io;
    const DrvContext context{root, io, space};
    const std::string unreachable =
        "Cannot reach drive " + mounted.letter + ": at " + mounted.mountPoint + ": No such file or directory";
    EXPECT_EQ(failureOf([&] { sequentialReadWrite(drive, 1 << 20, context); }), unreachable);
    EXPECT_EQ(failureOf([&] { randomReadWrite(drive, 1 << 20, 8, context); }), unreachable);
    EXPECT_THAT(io.folders, IsEmpty());
  }
  // The control: the same drive with its folder in the tree is tested there.
  tree.makeFolder(userFolder.path());
  WhereIo io;
  sequentialReadWrite(locateDrive(4, root), 1 << 20, DrvContext{root, io, space});
  EXPECT_THAT(io.folders, ElementsAre(fs::canonical(tree.folderOf(userFolder.path())).string()));
  EXPECT_THAT(events.taken(), IsEmpty());
  EXPECT_THAT(userFolder.entries(), IsEmpty());
}

}  // namespace
}  // namespace hvx::drv
