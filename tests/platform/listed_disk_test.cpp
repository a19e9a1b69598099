// Where a tree lists a block device, and whether a node is the disk it lists under a name: the
// one rule the description's probe and the drive library both follow before they open a disk.
#include "platform/listed_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace hvx::platform {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

TEST(ListedDisk, ABlockDeviceIsListedInItsClassEntryOrItsFolderOrItsDisksFolder) {
  const struct {
    const char* name;
    std::optional<std::string> folder;
  } cases[] = {
      {"sda", "/sys/class/block/sda"},
      {"sdb", "/sys/block/sdb"},
      {"sdb1", "/sys/block/sdb/sdb1"},
      {"nvme0n1p2", "/sys/block/nvme0n1/nvme0n1p2"},
      {"sdc1", std::nullopt},   // in the folder of a disk whose name it does not begin with
      {"sdd", std::nullopt},    // a folder without numbers
      {"sdz", std::nullopt},
      {"", std::nullopt},
      {"..", std::nullopt},
      {"sdb/sdb1", std::nullopt},
  };
  TempFolder tree("hvx-listed-disk");
  WriteFile(tree.path() + "/sys/class/block/sda/dev", "8:0\n");
  WriteFile(tree.path() + "/sys/block/sda/dev", "7:0\n");   // the class entry comes first
  WriteFile(tree.path() + "/sys/block/sdb/dev", "8:16\n");
  WriteFile(tree.path() + "/sys/block/sdb/sdb1/dev", "8:17\n");
  WriteFile(tree.path() + "/sys/block/nvme0n1/dev", "259:0\n");
  WriteFile(tree.path() + "/sys/block/nvme0n1/nvme0n1p2/dev", "259:2\n");
  WriteFile(tree.path() + "/sys/block/sdb/sdc1/dev", "8:33\n");
  WriteFile(tree.path() + "/sys/block/sdd/size", "8\n");
  const SysRoot root(tree.path());
  for (const auto& c : cases) EXPECT_EQ(listedBlockFolder(root, c.name), c.folder) << c.name;
  EXPECT_EQ(listedBlockNumber(root, "sda"), ::makedev(8, 0));
  EXPECT_EQ(listedBlockNumber(root, "sdb1"), ::makedev(8, 17));
  EXPECT_EQ(listedBlockNumber(root, "sdz"), std::nullopt);
}

TEST(ListedDisk, OnlyABlockNodeWithTheListedNumbersOrADiskImagePasses) {
  TempFolder tree("hvx-listed-disk");
  WriteFile(tree.path() + "/sys/block/sda/sda1/dev", "8:1\n");
  const SysRoot root(tree.path());
  const auto node = [](mode_t kind, dev_t numbers) {
    struct stat info {};
    info.st_mode = kind | 0600;
    info.st_rdev = numbers;
    return info;
  };
  const struct {
    const char* what;
    const char* name;
    struct stat node;
    bool passes;
  } cases[] = {
      {"the listed disk", "sda1", node(S_IFBLK, ::makedev(8, 1)), true},
      {"another disk", "sda1", node(S_IFBLK, ::makedev(8, 2)), false},
      {"a disk listed nowhere", "sdb", node(S_IFBLK, ::makedev(8, 16)), false},
      {"a disk image", "sdb", node(S_IFREG, 0), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isListedDisk(root, c.name)(c.node), c.passes) << c.what;
}

}  // namespace
}  // namespace hvx::platform
