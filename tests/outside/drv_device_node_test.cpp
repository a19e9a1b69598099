// A drive's device node is opened only when it is the disk the tree lists for the drive: the
// tree's sysfs says sda1 is 8:1, so a block node at dev/sda1 with other numbers is some other
// disk and is never opened. A loop device's node (7:0, read-only here) stands in for it, so
// that an open, were one made, acts on nothing; inotify shows whether it was opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "outside/drv/device_reader.h"
#include "platform/drive_map.h"
#include "tests/outside/drive_fixture.h"
#include "tests/support/node_watch.h"

namespace hvx::drv {
namespace {

namespace fs = std::filesystem;

TEST(DriveDeviceNode, ABlockNodeIsOpenedOnlyWithTheNumbersTheTreeListsForTheDrive) {
  hvx::testing::DriveFixture fixture;
  const std::string node = fixture.rootPath() + "/dev/sda1";
  const std::string listing = fixture.rootPath() + "/sys/block/sda/sda1/dev";
  fs::create_directories(fs::path(node).parent_path());
  if (const auto why = hvx::testsupport::makeWatchableNode(node, S_IFBLK | 0400, ::makedev(7, 0))) GTEST_SKIP() << *why;
  const platform::SysRoot root(fixture.rootPath());
  const auto drive = platform::DriveMap::build(root).byLetter('C');
  ASSERT_TRUE(drive);
  ASSERT_EQ(drive->blockName, "sda1");
  const struct {
    std::optional<std::string> listed;  // the tree's sys/block/sda/sda1/dev
    bool opened;
  } cases[] = {
      {"8:1\n", false},
      {std::nullopt, false},
      {"7:0\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("sda1 listed as " + c.listed.value_or("nothing"));
    fs::remove(listing);
    if (c.listed) hvx::testing::writeWholeFile(listing, *c.listed);
    hvx::testsupport::NodeWatch watch(node);
    std::string failure;
    try {
      DeviceReader reader(*drive, root);
    } catch (const DrvFailure& error) {
      failure = error.what();
    }
    if (c.opened) {
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(watch.events() & IN_OPEN);
      continue;
    }
    EXPECT_EQ(failure, "The device /dev/sda1 of drive C: is not the disk the system lists as sda1");
    EXPECT_EQ(watch.events(), 0u) << "the node was opened";
  }
}

}  // namespace
}  // namespace hvx::drv
