#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/one_state.h"
#include "tests/support/temp_folder.h"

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
                        // Removable disks in name order; the encrypted volume in its partition's place.
                        {'F', kDriveRemovable, "/dev/mmcblk0p1", "mmcblk0", "/media/me/SDCARD", "exfat", false},
                        {'G', kDriveRemovable, "/dev/sda1", "sda", "/media/me/Backup", "ext4", false},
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

// A machine with a DVD drive and a card reader, built in the test: a stick comes and goes.
class DriveTreeTest : public ::testing::Test {
 protected:
  DriveTreeTest() {
    disk("vda", "253:0", 0, {"vda1"});
    disk("sr0", "11:0", 1, {});
    disk("sdc", "8:32", 1, {});  // an empty card reader slot
    mounts_ = "22 1 0:21 / /proc rw - proc proc rw\n"
              "28 1 253:1 / / rw - ext4 /dev/vda1 rw\n";
    writeMounts();
  }

  void disk(const std::string& name, const std::string& number, int removable, const std::vector<std::string>& parts) {
    const std::string folder = tree_.path() + "/sys/block/" + name;
    hvx::testsupport::WriteFile(folder + "/dev", number + "\n");
    hvx::testsupport::WriteFile(folder + "/removable", std::to_string(removable) + "\n");
    int minor = 1;
    for (const std::string& part : parts) {
      hvx::testsupport::WriteFile(folder + "/" + part + "/dev", number.substr(0, number.find(':')) + ":" +
                                                                     std::to_string(std::stoi(number.substr(number.find(':') + 1)) + minor) + "\n");
      hvx::testsupport::WriteFile(folder + "/" + part + "/partition", std::to_string(minor++) + "\n");
    }
  }
  void mount(const std::string& line) {
    mounts_ += line + "\n";
    writeMounts();
  }
  void writeMounts() { hvx::testsupport::WriteFile(tree_.path() + "/proc/self/mountinfo", mounts_); }
  SysRoot root() const { return SysRoot(tree_.path()); }
  std::string letters() const {
    std::string out;
    const DriveMap map = DriveMap::build(root());
    for (const Drive& drive : map.drives()) out += std::string(1, drive.letter) + "=" + drive.blockName + " ";
    return out;
  }

  hvx::testsupport::TempFolder tree_{"hvx-drive-map"};
  std::string mounts_;
};

// Removable disks are listed from the block devices like floppies and CD/DVD drives: a stick
// that is not mounted has its letter, and mounting it moves no letter.
TEST_F(DriveTreeTest, RemovableDisksHaveLettersThatDoNotMoveWhenMounted) {
  EXPECT_EQ(letters(), "C=vda1 D=sdc E=sr0 ");
  disk("sdb", "8:16", 1, {"sdb1", "sdb2"});
  EXPECT_EQ(letters(), "C=vda1 D=sdb1 E=sdb2 F=sdc G=sr0 ");
  const Drive unmounted = *DriveMap::build(root()).byLetter('D');
  EXPECT_EQ(unmounted.type, kDriveRemovable);
  EXPECT_EQ(unmounted.mountPoint, "");
  mount("40 28 8:18 / /media/me/STICK rw - vfat /dev/sdb2 rw");
  EXPECT_EQ(letters(), "C=vda1 D=sdb1 E=sdb2 F=sdc G=sr0 ");
  const DriveMap map = DriveMap::build(root());
  EXPECT_EQ(map.byLetter('E')->mountPoint, "/media/me/STICK");
  EXPECT_EQ(map.maskOf(kDriveRemovable), 0b111000u);
  EXPECT_EQ(map.maskOf(kDriveCdRom), 0b1000000u);
}

// A volume over a hundred slaves, each over the same ten, each over the same ten disks: every
// path through the stack is walked by a recursive search (minutes), while the map reads each
// folder once.
TEST_F(DriveTreeTest, AHundredSlaveTreeAnswersInUnderASecond) {
  const std::string block = tree_.path() + "/sys/block/";
  const auto sd = [](int i) { return "sd" + std::string(1, static_cast<char>('d' + i)); };
  for (int i = 0; i < 10; ++i) {
    disk(sd(i), "8:" + std::to_string(48 + 16 * i), 0, {});
    disk("dm-" + std::to_string(101 + i), "254:" + std::to_string(101 + i), 0, {});
    for (int j = 0; j < 10; ++j) hvx::testsupport::WriteFile(block + "dm-" + std::to_string(101 + i) + "/slaves/" + sd(j), "");
  }
  for (int upper = 1; upper <= 100; ++upper) {
    disk("dm-" + std::to_string(upper), "254:" + std::to_string(upper), 0, {});
    hvx::testsupport::WriteFile(block + "md0/slaves/dm-" + std::to_string(upper), "");
    for (int i = 0; i < 10; ++i) {
      hvx::testsupport::WriteFile(block + "dm-" + std::to_string(upper) + "/slaves/dm-" + std::to_string(101 + i), "");
    }
  }
  hvx::testsupport::WriteFile(block + "md0/dev", "9:0\n");
  mount("41 28 9:0 / /data rw - ext4 /dev/md0 rw");
  // Processor time of this thread: what the map costs, whatever else the machine runs.
  const auto cpuSeconds = [] {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  const double start = cpuSeconds();
  const DriveMap map = DriveMap::build(root());
  EXPECT_LT(cpuSeconds() - start, 1.0);
  EXPECT_EQ(letters(), "C=vda1 D=md0 E=sdc F=sr0 ");
  EXPECT_EQ(map.byLetter('D')->type, kDriveFixed);

  // One removable disk at the bottom makes the volume above it removable, listed in the
  // place of that disk.
  hvx::testsupport::WriteFile(block + "sdm/removable", "1\n");
  EXPECT_EQ(letters(), "C=vda1 D=sdc E=md0 F=sr0 ");
  EXPECT_EQ(DriveMap::build(root()).byLetter('E')->type, kDriveRemovable);
  EXPECT_EQ(DriveMap::build(root()).byLetter('E')->mountPoint, "/data");
}

// The kept map is built again when the mount table or the block devices change, and only then.
// Read again at every call, or watched with file change notices.
class DriveTreeCacheTest : public DriveTreeTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(ReadOrNotices, DriveTreeCacheTest, ::testing::Bool());

TEST_P(DriveTreeCacheTest, TheCachedMapFollowsMountsAndDevices) {
  hvx::platform::DriveMapCache cache(root(), GetParam());
  EXPECT_EQ(cache.current().drives().size(), 3u);
  const uint64_t built = cache.generation();
  cache.current();
  EXPECT_EQ(cache.generation(), built);
  disk("sdb", "8:16", 1, {});
  EXPECT_EQ(cache.current().byLetter('D')->blockName, "sdb");
  mount("40 28 8:16 / /media/me/STICK rw - vfat /dev/sdb rw");
  EXPECT_EQ(cache.current().byLetter('D')->mountPoint, "/media/me/STICK");
  EXPECT_EQ(cache.generation(), built + 2);
}

// A mount table that is a link to a file elsewhere in the tree changes without a notice in
// its own folder: its changes are seen all the same.
TEST_F(DriveTreeTest, TheCachedMapFollowsATableThatIsALink) {
  const std::string table = tree_.path() + "/proc/self/mountinfo";
  hvx::testsupport::WriteFile(tree_.path() + "/etc/mounts.real", mounts_);
  std::filesystem::remove(table);
  std::filesystem::create_symlink("../../etc/mounts.real", table);
  hvx::platform::DriveMapCache cache(root(), true);
  ASSERT_TRUE(cache.current().byLetter('D').has_value());
  EXPECT_EQ(cache.current().byLetter('D')->mountPoint, "");
  const uint64_t built = cache.generation();
  cache.current();
  EXPECT_EQ(cache.generation(), built);
  hvx::testsupport::WriteFile(tree_.path() + "/etc/mounts.real", mounts_ + "40 28 8:32 / /data rw - vfat /dev/sdc rw\n");
  EXPECT_EQ(cache.current().byLetter('D')->mountPoint, "/data");
}

// Each drive's letter, device and mount point.
std::vector<std::string> driveList(const DriveMap& map) {
  std::vector<std::string> drives;
  for (const Drive& drive : map.drives()) drives.push_back(std::string(1, drive.letter) + " " + drive.device + " " + drive.mountPoint);
  return drives;
}

// Read while the machine's drives held still (a map built afresh before and after the cache's
// reads is the same): another program may mount or unmount something at any moment.
TEST(DriveMapCacheLive, NothingChangedNothingRebuilt) {
  struct CacheReading {
    std::vector<std::vector<std::string>> drives;   // each read of the cache
    uint64_t rebuilt = 0;
  };
  const auto state = hvx::testsupport::readOneState(
      [] {
        hvx::platform::DriveMapCache cache(SysRoot("/"));
        CacheReading reading;
        reading.drives.push_back(driveList(cache.current()));
        const uint64_t built = cache.generation();
        for (int i = 0; i < 3; ++i) reading.drives.push_back(driveList(cache.current()));
        reading.rebuilt = cache.generation() - built;
        return reading;
      },
      [] { return driveList(DriveMap::build(SysRoot("/"))); });
  if (!state) GTEST_SKIP() << hvx::testsupport::kMachineKeptChanging;
  for (const auto& drives : state->program.drives) EXPECT_EQ(drives, state->other);
  // A mount of something that is no drive (a container's, a tmpfs) is seen, and rebuilds once.
  EXPECT_LE(state->program.rebuilt, 1u);
}

// The live mount table is watched through the kernel: a mount made after the map was built is
// seen at the next call. The mount is made in a mount namespace of a child of its own, so the
// machine's table is never touched; where this user may not make one, the test is skipped.
TEST(DriveMapCacheLive, AMountIsSeenAtTheNextCall) {
  hvx::testsupport::TempFolder target("hvx-mount-target");
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char verdict = 'S';  // skipped: no namespace of our own
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
      hvx::platform::DriveMapCache cache(SysRoot("/"));
      cache.current();
      const uint64_t built = cache.generation();
      cache.current();
      const bool steady = cache.generation() == built;
      verdict = ::mount("none", target.path().c_str(), "tmpfs", 0, nullptr) != 0 ? 'S'
                : !steady                                                      ? 'R'  // rebuilt with no change
                : (cache.current(), cache.generation() == built + 1)           ? 'Y'
                                                                               : 'N';
    }
    if (::write(answer[1], &verdict, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  ::close(answer[1]);
  char verdict = 0;
  EXPECT_EQ(::read(answer[0], &verdict, 1), 1);
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (verdict == 'S') GTEST_SKIP() << "this user may not make a user and mount namespace to mount in";
  EXPECT_EQ(verdict, 'Y') << "R: rebuilt although nothing changed; N: the mount was not seen";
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
    // Fixed drives are mounted file systems; removable and CD/DVD drives have their letters
    // with or without a medium.
    if (drive.type == kDriveFixed) {
      EXPECT_FALSE(drive.mountPoint.empty());
    }
    if (drive.mountPoint == "/") {
      EXPECT_EQ(drive.letter, 'C');
    }
  }
}

}  // namespace
