// Partition tables, device access and the storage classes' edge cases.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/block_devices.h"
#include "hwdesc/partition_table.h"
#include "hwdesc/volume_identity.h"
#include "platform/xml/xml_safe_parse.h"
#include "tests/support/drive_tree.h"
#include "tests/support/node_watch.h"

namespace hvx::hwdesc::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::NodeWatch;

struct Entry {
  bool boot;
  uint8_t type;
  uint32_t start;
  uint32_t size;
};

Sector masterBootRecord(std::initializer_list<Entry> entries, bool signature = true) {
  Sector sector{};
  size_t offset = 446;
  for (const Entry& e : entries) {
    sector[offset] = e.boot ? 0x80 : 0;
    sector[offset + 4] = e.type;
    for (int i = 0; i < 4; ++i) {
      sector[offset + 8 + i] = static_cast<uint8_t>(e.start >> (8 * i));
      sector[offset + 12 + i] = static_cast<uint8_t>(e.size >> (8 * i));
    }
    offset += 16;
  }
  if (signature) sector[510] = 0x55, sector[511] = 0xAA;
  return sector;
}

TEST(PartitionTable, ReadsPrimaryEntriesUpToTheFirstEmptyOne) {
  struct Case {
    Sector sector;
    std::optional<size_t> count;
    const char* what;
  };
  const Case cases[] = {
      {masterBootRecord({{true, 0x07, 2048, 1000}}), 1, "one partition"},
      {masterBootRecord({{false, 0x83, 1, 1}, {false, 0x82, 2, 1}, {false, 0x83, 3, 1}, {false, 0x05, 4, 1}}), 4, "four"},
      {masterBootRecord({{false, 0x83, 1, 1}, {false, 0x00, 0, 0}, {false, 0x83, 3, 1}}), 1, "stops at a gap"},
      {masterBootRecord({}), 0, "empty table"},
      {masterBootRecord({{false, 0x83, 1, 1}}, false), std::nullopt, "no 0x55AA signature"},
  };
  for (const Case& c : cases) {
    const auto table = parseMasterBootRecord(c.sector);
    ASSERT_EQ(table.has_value(), c.count.has_value()) << c.what;
    if (table) {
      EXPECT_EQ(table->size(), *c.count) << c.what;
    }
  }
  const auto first = parseMasterBootRecord(masterBootRecord({{true, 0xEE, 1, 0xFFFFFFFF}}));
  ASSERT_TRUE(first && first->size() == 1);
  EXPECT_TRUE((*first)[0].bootable);
  EXPECT_EQ((*first)[0].type, 0xEE);
  EXPECT_EQ((*first)[0].sizeInSectors, 0xFFFFFFFFu);
}

TEST(PartitionTable, TypeNames) {
  const std::pair<uint8_t, const char*> rows[] = {
      {0x00, "Empty"}, {0x01, "DOS 12-bit FAT"}, {0x04, "DOS 3.0+ 16-bit FAT (up to 32M)"},
      {0x05, "DOS 3.3+ Extended Partition"}, {0x06, "DOS 3.31+ 16-bit FAT (over 32M)"}, {0x07, "Windows NT NTFS"},
      {0x0B, "WIN95 OSR2 FAT32"}, {0x0C, "WIN95 OSR2 FAT32, LBA-mapped"}, {0x0E, "WIN95: Extended partition, LBA-mapped"},
      {0x0F, "Extended"}, {0x12, "Unknown"}, {0x82, "Linux swap"}, {0x83, "Linux native partition"},
      {0x85, "Linux extended partition"}, {0xA5, "BSD/386, 386BSD, NetBSD, FreeBSD"}, {0xA8, "Mac OS-X"},
      {0xEE, "EFI Header"}, {0xEF, "EFI"}, {0xFF, "Windows NT Disk Administrator hidden partition"},
  };
  for (const auto& [type, name] : rows) EXPECT_EQ(partitionTypeName(type), name) << int(type);
}

TEST(VolumeIdentity, SerialNumbersOfFileSystemsThatHaveOne) {
  EXPECT_EQ(volumeSerialFromUuid("vfat", "1234-ABCD"), 0x1234ABCDu);
  EXPECT_EQ(volumeSerialFromUuid("exfat", "a1b2-c3d4"), 0xA1B2C3D4u);
  EXPECT_EQ(volumeSerialFromUuid("ntfs", "5C6E2A9B6E2A7012"), 0x6E2A7012u);
  EXPECT_EQ(volumeSerialFromUuid("ext4", "0f3c7e1a-58d1-4d8e-9a41-2be41b6e1d22"), std::nullopt);
  EXPECT_EQ(volumeSerialFromUuid("vfat", "12345-ABC"), std::nullopt);
  EXPECT_EQ(volumeSerialFromUuid("vfat", "XYZW-ABCD"), std::nullopt);
}

TEST(BlockDevices, NaturalOrder) {
  std::vector<std::string> names{"sdaa", "vda", "sdb", "nvme10n1", "sdz", "nvme2n1", "sda"};
  std::sort(names.begin(), names.end(), naturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"nvme2n1", "nvme10n1", "sda", "sdb", "sdz", "sdaa", "vda"}));
}

// A small tree in a temporary folder for cases the fixture machines do not show.
class ScratchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("hwdesc-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    // A machine's tree has both; the cases add what they need below them.
    fs::create_directories(dir_ / "proc");
    fs::create_directories(dir_ / "sys");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary) << text;
  }
  void disk(const std::string& name, const std::string& size, const std::string& model) const {
    const std::string dev = "sys/devices/pci0000:00/host0/0:0:0:0";
    write(dev + "/model", model);
    write(dev + "/block/" + name + "/size", size);
    write(dev + "/block/" + name + "/dev", "8:0\n");
    fs::create_directories(path("sys/block"));
    fs::create_directory_symlink("../..", path(dev + "/block/" + name + "/device"));
    fs::create_directory_symlink("../devices/pci0000:00/host0/0:0:0:0/block/" + name, path("sys/block/" + name));
  }

  fs::path dir_;
};

TEST_F(ScratchTree, DevicesAreOnlyEverOpenedReadOnly) {
  const Sector mbr = masterBootRecord({{true, 0x83, 2048, 4096}});
  write("dev/sda", std::string(reinterpret_cast<const char*>(mbr.data()), mbr.size()));
  write("dev/sr0", "not a drive");
  write("dev/fd0", "not a drive");
  platform::SysRoot root(dir_.string());
  LiveDeviceProbe probe(root);
  for (const char* device : {"/dev/sda", "/dev/sr0", "/dev/fd0"}) {
    NodeWatch watch(path(std::string(device).substr(1)));
    if (std::string(device) == "/dev/sda") {
      const auto sector = probe.readFirstSector(device);
      ASSERT_TRUE(sector);
      EXPECT_EQ(*sector, mbr);
    } else if (std::string(device) == "/dev/sr0") {
      EXPECT_EQ(probe.cdromDriveStatus(device), std::nullopt) << "a plain file answers no drive request";
    } else {
      EXPECT_FALSE(probe.floppyGeometry(device).geometry);
    }
    const uint32_t events = watch.events();
    EXPECT_TRUE(events & IN_CLOSE_NOWRITE) << device;
    EXPECT_FALSE(events & (IN_CLOSE_WRITE | IN_MODIFY)) << device << " was opened for writing";
  }
  EXPECT_EQ(probe.readFirstSector("/dev/missing"), std::nullopt);
  write("dev/short", "too short for a sector");
  EXPECT_EQ(probe.readFirstSector("/dev/short"), std::nullopt);
}

// A tree's disk that is a FIFO, or a link leading out of the tree (to /etc/shadow, to the
// console, to a file with a boot record), is never opened: the hard-disk class answers at once
// as it does for a disk without a device, and nothing outside the tree is read as a boot record.
TEST_F(ScratchTree, ADiskNodeThatIsNoDiskOfTheTreeIsNeverRead) {
  disk("sda", "8192\n", "Disk\n");
  FixtureMachine fixture("vm");
  platform::SysRoot root(dir_.string());
  LiveDeviceProbe probe(root);
  Machine machine{root, fixture.cpuid(), fixture.time(), probe};
  const auto drive = [&] {
    const auto start = std::chrono::steady_clock::now();
    const auto doc = describe(machine, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    return childNames(at(xml::documentElement(doc.get()), "PHYSICALDRIVE"));
  };
  const auto withoutDevice = drive();
  const Sector mbr = masterBootRecord({{true, 0x83, 2048, 4096}});
  const std::string bootRecord(reinterpret_cast<const char*>(mbr.data()), mbr.size());
  const fs::path outside = dir_.string() + "-outside.img";
  std::ofstream(outside, std::ios::binary) << bootRecord;
  fs::create_directories(path("dev"));
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path("dev/sda").c_str(), 0600), 0); }},
      {"link to /etc/shadow", [&] { fs::create_symlink("/etc/shadow", path("dev/sda")); }},
      {"link to /dev/ttyS0", [&] { fs::create_symlink("/dev/ttyS0", path("dev/sda")); }},
      {"link to a boot record outside", [&] { fs::create_symlink(outside, path("dev/sda")); }},
      {"relative link out", [&] { fs::create_symlink("../../../../../.." + outside.string(), path("dev/sda")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("dev/sda"));
    c.make();
    EXPECT_EQ(probe.readFirstSector("/dev/sda"), std::nullopt);
    EXPECT_EQ(drive(), withoutDevice);
  }
  // The control: the same boot record inside the tree is read.
  fs::remove(path("dev/sda"));
  write("dev/sda", bootRecord);
  EXPECT_EQ(probe.readFirstSector("/dev/sda"), mbr);
  EXPECT_NE(drive(), withoutDevice);
  fs::remove(outside);
}

// A tree's input node that is no input device (major number 13) is never opened for the key
// repeat: not with a serial console's numbers (4:64), not /dev/console's (5:1), not any other
// device's. Device nodes are made in the tree, which needs root.
TEST_F(ScratchTree, AnInputNodeWithAnotherDevicesNumbersIsNeverOpened) {
  fs::create_directories(path("dev/input"));
  const std::string node = path("dev/input/event0");
  if (::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here (" << std::strerror(errno) << ")";
  }
  // The control: an open of the node in the tree is seen.
  {
    NodeWatch watch(node);
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) GTEST_SKIP() << "device nodes cannot be opened here (" << std::strerror(errno) << ")";
    ::close(fd);
    ASSERT_TRUE(watch.events() & IN_CLOSE_NOWRITE);
  }
  platform::SysRoot root(dir_.string());
  LiveDeviceProbe probe(root);
  const struct {
    const char* what;
    unsigned major, minor;
  } cases[] = {{"the serial console ttyS0", 4, 64}, {"/dev/console", 5, 1}, {"/dev/null", 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(node);
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(c.major, c.minor)), 0);
    NodeWatch watch(node);
    EXPECT_EQ(probe.keyRepeat("/dev/input/event0"), std::nullopt);
    EXPECT_EQ(watch.events() & (IN_CLOSE_NOWRITE | IN_CLOSE_WRITE), 0u) << "the node was opened";
  }
}

// A disk node is read only when it is the disk the tree lists under its name: the tree's sysfs
// says sda is 8:0, and its partition sda1, listed in the disk's folder, 8:1, so a block node at
// dev/sda or dev/sda1 with other numbers is some other device and is never opened. The rule is
// the drive library's too (platform::isListedDisk). A loop device's node (7:0, opened
// read-only) stands in for the disk, so that an open, were one made, acts on nothing.
TEST_F(ScratchTree, ADiskNodeWithOtherNumbersThanTheTreeListsIsNeverOpened) {
  disk("sda", "8192\n", "Disk\n");
  const std::string folder = "sys/devices/pci0000:00/host0/0:0:0:0/block/sda";
  write(folder + "/sda1/partition", "1\n");
  fs::create_directories(path("dev"));
  const struct {
    const char* device;
    std::string listing;  // the file of the tree's sysfs that gives its numbers
    const char* numbers;  // what the tree lists there
  } disks[] = {
      {"/dev/sda", folder + "/dev", "8:0\n"},
      {"/dev/sda1", folder + "/sda1/dev", "8:1\n"},
  };
  platform::SysRoot root(dir_.string());
  LiveDeviceProbe probe(root);
  for (const auto& d : disks) {
    const std::string node = path(std::string(d.device).substr(1));
    if (const auto why = testsupport::makeWatchableNode(node, S_IFBLK | 0400, ::makedev(7, 0))) GTEST_SKIP() << *why;
    for (const auto& [listed, opened] : {std::pair{d.numbers, false}, std::pair{"7:0\n", true}}) {
      SCOPED_TRACE(std::string(d.device) + " listed as " + listed);
      write(d.listing, listed);
      NodeWatch watch(node);
      probe.readFirstSector(d.device);
      probe.floppyGeometry(d.device);
      probe.cdromDriveStatus(d.device);
      EXPECT_EQ((watch.events() & IN_OPEN) != 0, opened);
    }
  }
}

TEST_F(ScratchTree, UnreadableSourcesLeaveTheirElementsOutAndTheCallSucceeds) {
  write("proc/meminfo", "MemTotal: lots kB\nMemAvailable: 99999999999999999999999 kB\nSwapTotal: 0 kB\n");
  disk("sda", "not a number\n", "Disk\n");
  FixtureMachine fixture("vm");
  platform::SysRoot root(dir_.string());
  Machine machine{root, fixture.cpuid(), fixture.time(), fixture.probe()};

  const auto memory = describe(machine, 1);
  EXPECT_EQ(childNames(xml::documentElement(memory.get())), std::vector<std::string>{"TOTALPAGEFILE"});

  const auto disks = describe(machine, 3);
  xmlNode* drive = at(xml::documentElement(disks.get()), "PHYSICALDRIVE");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(childNames(drive), (std::vector<std::string>{"PHYSDRIVENO", "MODELNO"}));

  // An empty tree (proc/ and sys/ with nothing in them): every class still answers success.
  fs::create_directories(path("empty/proc"));
  fs::create_directories(path("empty/sys"));
  platform::SysRoot nothing(path("empty"));
  Machine empty{nothing, fixture.cpuid(), fixture.time(), fixture.probe()};
  for (int32_t code : {0, 1, 2, 3, 4, 18}) describe(empty, code);
}

TEST_F(ScratchTree, DeviceStringsAreSanitisedSoTheDocumentParsesAgain) {
  disk("sda", "2048\n", std::string("Disk\x01\x02 \xFF\xFEmodel \xC3\xA9t\xC3\xA9\x7F") + "\n");
  FixtureMachine fixture("vm");
  platform::SysRoot root(dir_.string());
  Machine machine{root, fixture.cpuid(), fixture.time(), fixture.probe()};
  const auto doc = describe(machine, 3);
  const auto reparsed = xml::parseText(xml::serialize(doc.get()));
  ASSERT_TRUE(reparsed) << reparsed.error;
  EXPECT_EQ(textAt(xml::documentElement(reparsed.document.get()), "PHYSICALDRIVE/MODELNO"),
            "Disk \xEF\xBF\xBD\xEF\xBF\xBDmodel \xC3\xA9t\xC3\xA9\x7F");
}

TEST(StorageSizes, NothingWrapsAbove4GbOr2Tb) {
  FixtureMachine fixture("intel-desktop");
  const auto memory = describe(fixture.machine(), 1);
  EXPECT_EQ(textAt(xml::documentElement(memory.get()), "TOTALPHYSICAL"), "33565143040");
  const auto disks = describe(fixture.machine(), 3);
  xmlNode* second = children(xml::documentElement(disks.get()), "PHYSICALDRIVE").at(1);
  EXPECT_EQ(textAt(second, "DISKSIZE"), "8001563222016");
  EXPECT_EQ(textAt(second, "PARTITIONS/PART/SIZEINMB"), "7630884");   // the GUID table's entry, past 2 TiB
}

TEST(FloppyDrives, ABusyDriveIsAskedOnceMoreAfterHalfASecond) {
  FixtureMachine fixture("intel-desktop");
  fixture.probe().floppyBusyOnce = true;
  const auto doc = describe(fixture.machine(), 2);
  EXPECT_EQ(fixture.probe().floppyQueries, 2);
  EXPECT_EQ(fixture.probe().slept, 500);
  EXPECT_EQ(textAt(xml::documentElement(doc.get()), "FDD/CAPACITY"), "1474560");
}

TEST(FloppyDrives, AFloppyWithoutMediumShowsOnlyItsNumber) {
  FixtureMachine fixture("intel-desktop");
  fixture.probe().floppies.clear();
  const auto doc = describe(fixture.machine(), 2);
  EXPECT_EQ(childNames(at(xml::documentElement(doc.get()), "FDD")), std::vector<std::string>{"ID"});
  EXPECT_EQ(fixture.probe().slept, 0) << "no medium is no reason to wait";
}

TEST(CdDvdDrives, ADriveThatReportsNoDiscIgnoresAStaleMount) {
  FixtureMachine fixture("intel-desktop");
  fixture.probe().cdroms["/dev/sr0"] = 1;   // CDS_NO_DISC
  const auto doc = describe(fixture.machine(), 4);
  EXPECT_EQ(childNames(at(xml::documentElement(doc.get()), "CDROM_DVD")),
            (std::vector<std::string>{"ID", "MANUFACTURER", "MODELNO"}));
}

// The drive map is kept between calls: a disc mounted or taken out between two descriptions
// shows at the next one.
TEST(KeptDriveMap, AMountBetweenTwoCallsIsSeen) {
  testsupport::DriveTree tree;
  FixtureMachine fixture("vm");
  const platform::SysRoot root(tree.rootPath());
  FixtureProbe probe(root);
  probe.spaces[testsupport::DriveTree::kDiscMountPointInTree] = VolumeSpace{650u << 20, 0, 255};
  const Machine machine{root, fixture.cpuid(), fixture.time(), probe};
  const auto mediumOf = [&] {
    const auto doc = describe(machine, 4);
    return textAt(xml::documentElement(doc.get()), "CDROM_DVD/TOTALSPACE");
  };
  EXPECT_EQ(mediumOf(), "<absent>") << "no disc";
  tree.insertDisc();
  EXPECT_EQ(mediumOf(), std::to_string(650u << 20)) << "the disc mounted since the last call";
  tree.ejectDisc();
  EXPECT_EQ(mediumOf(), "<absent>") << "the disc taken out again";
}

}  // namespace
}  // namespace hvx::hwdesc::testing
