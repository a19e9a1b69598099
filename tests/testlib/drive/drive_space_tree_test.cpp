// The drive tester's room on a drive of a system tree is that of the tree's folder: a tree's
// mount points are folders of the tree, never the machine's folders of the same name.
//
// The tree mounts D: on /etc and E: on a folder of the test's own outside the tree. In a mount
// namespace of this process, the machine's /etc is covered by a stand-in of 3 MiB and the
// tree's /etc is a file system of 5 MiB, so the two rooms differ and are known exactly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/error.h"
#include "testlib/testers/drive/drive_space.h"
#include "tests/support/mount_point_tree.h"
#include "tests/support/system_folder_shield.h"
#include "tests/support/temp_folder.h"

namespace hvxtest {
namespace {

using ::testing::HasSubstr;

constexpr uint64_t kTreeFolderBytes = 5u << 20;

TEST(SystemDriveSpaceInATree, TheRoomIsThatOfTheTreesFolder) {
  const hvx::testsupport::SystemFolderShield shield({"/etc"});
  if (!shield.available()) GTEST_SKIP() << "the folders cannot be given known sizes: " << shield.reason();
  const hvx::testsupport::TempFolder userFolder("hvx-user-folder");
  const hvx::testsupport::MountPointTree tree({"/", "/etc", userFolder.path()});
  const std::string etc = tree.makeFolder("/etc");
  const std::string size = "size=" + std::to_string(kTreeFolderBytes);
  ASSERT_EQ(::mount("hvx-tree-etc", etc.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()), 0)
      << std::strerror(errno);
  // Read once, at the first question this process asks about the system.
  ::setenv("HVX_SYSROOT", tree.rootPath().c_str(), 1);
  const auto space = drive::SystemDriveSpace();

  EXPECT_EQ(space->AvailableBytes(3), kTreeFolderBytes) << "D: at the tree's /etc";

  // E: is mounted on a folder the machine has and the tree does not: its medium cannot be reached.
  try {
    space->AvailableBytes(4);
    ADD_FAILURE() << "the room of a folder outside the tree was given";
  } catch (const hvx::RuntimeError& error) {
    EXPECT_EQ(error.number(), drive::kErrDiskNotReady);
    EXPECT_THAT(error.description(), HasSubstr("drive E: at " + userFolder.path()));
    EXPECT_THAT(error.description(), HasSubstr("No such file or directory"));
  }
  ::umount2(etc.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace hvxtest
