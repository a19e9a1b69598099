// A system tree's mount points are folders of the tree: the sizes a description gives for a
// tree's drives are those of the tree's folders, never of the machine's folders of the same
// name, and a mount point the tree does not hold gives no sizes.
//
// The tree mounts D: on /etc, E: on a folder of the test's own outside the tree and F: on
// /boot; the machine's /etc and /boot are covered by stand-ins of a size no real file system
// has (tests/support/system_folder_shield.h), so sizes taken from them would show.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <string>
#include <vector>

#include "describe.h"
#include "fixture_machine.h"
#include "tests/support/mount_point_tree.h"
#include "tests/support/system_folder_shield.h"
#include "tests/support/temp_folder.h"

namespace hvx::hwdesc::testing {
namespace {

uint64_t totalBytesOf(const std::string& folder) {
  struct statvfs info {};
  EXPECT_EQ(::statvfs(folder.c_str(), &info), 0) << folder;
  return static_cast<uint64_t>(info.f_blocks) * (info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
}

TEST(TreeMountPoints, DriveSizesAreThoseOfTheTreesFolders) {
  const testsupport::SystemFolderShield shield({"/etc", "/boot"});
  if (!shield.available()) std::cerr << "the machine's folders have no stand-ins: " << shield.reason() << "\n";
  const testsupport::TempFolder userFolder("hvx-user-folder");
  FixtureMachine fixture("vm");
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "folders in the tree" : "no folders in the tree");
    const std::vector<std::string> mountPoints{"/", "/etc", userFolder.path(), "/boot"};
    const testsupport::MountPointTree tree(mountPoints);
    if (present) {
      for (size_t i = 1; i < mountPoints.size(); ++i) tree.makeFolder(mountPoints[i]);
    }
    const platform::SysRoot root(tree.rootPath());
    LiveDeviceProbe probe(root);
    const Machine machine{root, fixture.cpuid(), fixture.time(), probe};
    const auto doc = describe(machine, 3);
    const auto drives = children(at(xml::documentElement(doc.get()), "LOGICALDRIVES"), "LOGDRV");
    ASSERT_EQ(drives.size(), mountPoints.size());
    for (size_t i = 1; i < mountPoints.size(); ++i) {
      SCOPED_TRACE(mountPoints[i]);
      EXPECT_EQ(textAt(drives[i], "NAME"), std::string(1, static_cast<char>('C' + i)) + ":\\");
      const std::string want = present ? std::to_string(totalBytesOf(tree.folderOf(mountPoints[i]))) : "<absent>";
      EXPECT_EQ(textAt(drives[i], "TOTALSPACE"), want);
      if (!present) {
        EXPECT_EQ(textAt(drives[i], "FREESPACE"), "<absent>");
      }
    }
  }
}

}  // namespace
}  // namespace hvx::hwdesc::testing
