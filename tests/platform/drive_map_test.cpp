#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using hvx::platform::Drive;
using hvx::platform::DriveMap;
using hvx::platform::DriveType;
using hvx::platform::SysRoot;
using hvx::platform::kDriveCdRom;
using hvx::platform::kDriveFixed;
using hvx::platform::kDriveRemovable;

namespace {

std::string fixture(const std::string& machine) {
  const char* base = std::getenv("HVX_TEST_FIXTURES");
  return std::string(base != nullptr && *base != '\0' ? base : HVX_FIXTURES_DIR) + "/platform/" + machine;
}

struct Expected {
  char letter;
  DriveType type;
  const char* device;
  const char* diskName;
  const char* mountPoint;
  const char* fileSystem;
  bool readOnly;
};

void expectDrives(const DriveMap& map, const std::vector<Expected>& expected) {
  ASSERT_EQ(map.drives().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Drive& drive = map.drives()[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(std::string("drive ") + want.letter + ":");
    EXPECT_EQ(drive.letter, want.letter);
    EXPECT_EQ(drive.index, want.letter - 'A');
    EXPECT_EQ(drive.type, want.type);
    EXPECT_EQ(drive.device, want.device);
    EXPECT_EQ("/dev/" + drive.blockName, drive.device);
    EXPECT_EQ(drive.diskName, want.diskName);
    EXPECT_EQ(drive.mountPoint, want.mountPoint);
    EXPECT_EQ(drive.fileSystem, want.fileSystem);
    EXPECT_EQ(drive.readOnly, want.readOnly);
  }
}

// Two SATA disks, a USB stick, two DVD drives (one with a disc), a floppy drive; a snap on a
// loop device, a bind mount and a second mount of the same file system, network and fuse
// mounts.
TEST(DriveMapFixtures, DesktopWithTwoDisksStickAndDvd) {
  const DriveMap map = DriveMap::build(SysRoot(fixture("desktop")));
  expectDrives(map, {
                        {'A', kDriveRemovable, "/dev/fd0", "fd0", "", "", false},
                        {'C', kDriveFixed, "/dev/sda2", "sda", "/", "ext4", false},
                        {'D', kDriveFixed, "/dev/sda1", "sda", "/boot/efi", "vfat", false},
                        {'E', kDriveFixed, "/dev/sdb1", "sdb", "/data", "ext4", false},
                        {'F', kDriveRemovable, "/dev/sdc1", "sdc", "/media/user/MY STICK", "vfat", false},
                        {'G', kDriveCdRom, "/dev/sr0", "sr0", "/media/user/HOLIDAY", "iso9660", true},
                        {'H', kDriveCdRom, "/dev/sr1", "sr1", "", "", false},
                    });
  EXPECT_EQ(map.maskOf(kDriveRemovable), 0b100001u);
  EXPECT_EQ(map.maskOf(kDriveFixed), 0b11100u);
  EXPECT_EQ(map.maskOf(kDriveCdRom), 0b11000000u);
  EXPECT_EQ(map.byLetter('e')->mountPoint, "/data");
  EXPECT_EQ(map.byIndex(6)->blockName, "sr0");
  EXPECT_FALSE(map.byLetter('B'));
  EXPECT_FALSE(map.byIndex(7 + 1));
  EXPECT_FALSE(map.byLetter('1'));
  ASSERT_EQ(map.ofType(kDriveCdRom).size(), 2u);
  EXPECT_EQ(map.ofType(kDriveCdRom)[1].letter, 'H');
}

// NVMe disk with an encrypted btrfs root whose subvolumes are mounted at / and /home, an SD
// card, a USB disk that calls itself fixed, and an encrypted volume on a USB stick.
TEST(DriveMapFixtures, LaptopWithNvmeEncryptedRootAndCards) {
  const DriveMap map = DriveMap::build(SysRoot(fixture("laptop")));
  expectDrives(map, {
                        {'C', kDriveFixed, "/dev/dm-0", "dm-0", "/", "btrfs", false},
                        {'D', kDriveFixed, "/dev/nvme0n1p2", "nvme0n1", "/boot", "ext4", false},
                        {'E', kDriveFixed, "/dev/nvme0n1p1", "nvme0n1", "/boot/efi", "vfat", false},
                        {'F', kDriveRemovable, "/dev/sda1", "sda", "/media/me/Backup", "ext4", false},
                        {'G', kDriveRemovable, "/dev/mmcblk0p1", "mmcblk0", "/media/me/SDCARD", "exfat", false},
                        {'H', kDriveRemovable, "/dev/dm-1", "dm-1", "/media/me/Secret", "ext4", false},
                    });
  EXPECT_EQ(map.maskOf(kDriveCdRom), 0u);
}

// Virtio disks, one mounted read-only, and an empty virtual DVD drive.
TEST(DriveMapFixtures, VirtualMachine) {
  const DriveMap map = DriveMap::build(SysRoot(fixture("vm")));
  expectDrives(map, {
                        {'C', kDriveFixed, "/dev/vda1", "vda", "/", "ext4", false},
                        {'D', kDriveFixed, "/dev/vdb", "vdb", "/srv/data", "xfs", true},
                        {'E', kDriveCdRom, "/dev/sr0", "sr0", "", "", false},
                    });
}

// An overlay root and single files of the host's disk bind-mounted: no drive at all, rather
// than a "drive" whose mount point is /etc/hosts.
TEST(DriveMapFixtures, ContainerHasNoDrives) {
  const DriveMap map = DriveMap::build(SysRoot(fixture("container")));
  EXPECT_TRUE(map.drives().empty());
  EXPECT_EQ(map.maskOf(kDriveFixed), 0u);
}

TEST(DriveMapFixtures, MissingSystemFilesGiveAnEmptyMap) {
  const DriveMap map = DriveMap::build(SysRoot(fixture("no-such-machine")));
  EXPECT_TRUE(map.drives().empty());
  EXPECT_FALSE(map.byLetter('C'));
}

// Whatever this machine is, the map keeps its own rules.
TEST(DriveMapLive, FollowsTheLetterRules) {
  const DriveMap map = DriveMap::build(SysRoot("/"));
  std::set<char> letters;
  int previousIndex = -1;
  int previousRank = 0;
  for (const Drive& drive : map.drives()) {
    SCOPED_TRACE(std::string(1, drive.letter) + ": " + drive.device);
    EXPECT_TRUE(letters.insert(drive.letter).second);
    EXPECT_EQ(drive.letter, 'A' + drive.index);
    EXPECT_GT(drive.index, previousIndex);
    previousIndex = drive.index;
    EXPECT_EQ(drive.device.rfind("/dev/", 0), 0u);
    if (drive.index < 2) {
      EXPECT_EQ(drive.type, kDriveRemovable);
      EXPECT_EQ(drive.diskName.rfind("fd", 0), 0u);
      continue;
    }
    // Fixed, then removable, then CD/DVD.
    const int rank = drive.type == kDriveFixed ? 1 : drive.type == kDriveRemovable ? 2 : 3;
    EXPECT_TRUE(drive.type == kDriveFixed || drive.type == kDriveRemovable || drive.type == kDriveCdRom);
    EXPECT_GE(rank, previousRank);
    previousRank = rank;
    if (drive.type != kDriveCdRom) {
      EXPECT_FALSE(drive.mountPoint.empty());
    }
    if (drive.mountPoint == "/") {
      EXPECT_EQ(drive.letter, 'C');
    }
  }
}

}  // namespace
