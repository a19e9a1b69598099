// The facts users' machines showed wrong before, each on the fixture machine that has it, and a
// machine with very many devices answering in linear time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <filesystem>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/edid.h"
#include "hwdesc/input_devices.h"
#include "tests/support/rename_loop.h"
#include "tests/support/temp_folder.h"

namespace hvx::hwdesc::testing {
namespace {

// One row of kFacts: the fixture to load, the component to describe, the element path, the text
// expected there, and a reason printed when the check fails.
struct Fact {
  const char* machine;
  int32_t component;
  const char* path;
  const char* expected;
  const char* why;
};

// gtest prints parameters through this in failure output, so each row shows as its machine and
// path instead of raw bytes.
void PrintTo(const Fact& f, std::ostream* out) { *out << f.machine << " " << f.path; }

class UserMachineFact : public ::testing::TestWithParam<Fact> {};

// Each fact is checked with its own fresh fixture and its own description of the one component it
// names.
TEST_P(UserMachineFact, IsWhatTheKernelSays) {
  const Fact& f = GetParam();
  FixtureMachine fixture(f.machine);
  const auto doc = describe(fixture.machine(), f.component);
  EXPECT_EQ(textAt(xml::documentElement(doc.get()), f.path), f.expected) << f.why;
}

// Several rows share a machine but name different components or paths, and each row runs as its
// own test.
const Fact kFacts[] = {
    {"hybrid-laptop", 0, "PROCESSOR/FEATURES/HTC", "2", "two-thread and one-thread cores: the largest sibling group"},
    {"hybrid-laptop", 0, "PROCESSOR/FEATURES/MTC", "12", "four performance and eight efficiency cores"},
    {"server", 0, "PROCESSOR/FEATURES/HTC", "2", "one logical processor offline leaves its core's sibling"},
    {"server", 0, "PROCESSOR/FEATURES/HT", "Yes (Enabled)", ""},
    {"server", 0, "PROCESSORSNO", "31", "the processors the system runs on"},
    {"hybrid-laptop", 8, "MICENO", "2", "the touchpad and the wireless mouse"},
    {"hybrid-laptop", 8, "MOUSE/NAME", "ELAN0672:00 04F3:3187 Touchpad", "a touchpad is a pointing device"},
    {"hybrid-laptop", 8, "MOUSE/MANUFACTURER", "<absent>", "the I2C controller's maker is not the touchpad's"},
    {"server", 8, "MICENO", "1", "the management controller's absolute mouse"},
    {"hybrid-laptop", 14, "ACLINESTATUS", "Online", "charging over USB-C is external power"},
    {"hybrid-laptop", 14, "BATTERYCHARGESTATUS", "Charging - 57%", "the system battery, not the mouse's"},
    {"gpu-desktop", 14, "BATTERYCHARGESTATUS", "No system battery", "a wireless mouse's battery is the mouse's"},
    {"gpu-desktop", 14, "CPUTYPE", "AMD Ryzen 7 7700 8-Core Processor - 3800 MHz", "the base clock, not the boost clock"},
    {"gpu-desktop", 0, "PROCESSOR/SPEED", "3800", "measured at the base clock"},
    {"hybrid-laptop", 14, "CPUTYPE", "12th Gen Intel(R) Core(TM) i7-1260P - 2100 MHz", ""},
    {"hybrid-laptop", 3, "PHYSICALDRIVESNO", "1", "the hidden per-path disk of NVMe multipathing is no drive"},
    {"hybrid-laptop", 3, "PHYSICALDRIVE/PARTITIONS/PARTITIONSNUMBER", "3", "the GUID table's entries"},
    {"hybrid-laptop", 3, "PHYSICALDRIVE/CYLINDERS", "<absent>", "no invented geometry"},
    {"server", 3, "PHYSICALDRIVESNO", "3", "eMMC boot areas are no drives"},
    {"server", 18, "ATAPIID", "No", "the DVD drive first on the bus is passed over"},
    {"gpu-desktop", 18, "ATAPIID", "No", ""},
    {"hybrid-laptop", 9, "MONITOR/MAXRESOLUTION", "2880,1800", "the DisplayID extension's mode"},
    {"gpu-desktop", 9, "MONITORSNO", "2", "a monitor on each GPU"},
    {"server", 6, "NETCARD/IPADDRLIST/IPADDRESS", "10.20.0.11", ""},
    {"proc-only-pci", 1, "TOTALPHYSICAL", "16911433728", "the nodes' MemTotal, 8126464 + 8388608 kB"},
    {"proc-only-pci", 15, "PCIDEVICESNO", "4", "/proc/bus/pci/devices lists four functions"},
};
// ValuesIn makes one test instance per row of kFacts.
INSTANTIATE_TEST_SUITE_P(Machines, UserMachineFact, ::testing::ValuesIn(kFacts));

TEST(UserMachines, AnAdapterWithoutIpv4KeepsItsListAndTheSerialPortNamesTheUartsDriver) {
  FixtureMachine fixture("server");
  const auto cards = describe(fixture.machine(), 6);
  const auto items = children(xml::documentElement(cards.get()), "NETCARD");
  // The server fixture has four network adapters, and positions 1 and 2 are the two named in the
  // loop below.
  ASSERT_EQ(items.size(), 4u);
  // An adapter with no IPv4 address still gets an IPADDRLIST, holding zero address and zero mask,
  // instead of losing the list.
  for (size_t i : {1u, 2u}) {   // eno2 (down) and ens1f0 (IPv6 only)
    EXPECT_EQ(textAt(items[i], "IPADDRLIST/IPADDRESS"), "0.0.0.0");
    EXPECT_EQ(textAt(items[i], "IPADDRLIST/SUBNETMASK"), "0.0.0.0");
  }
  // Component 12 describes serial ports. The second DRIVERINFO must name the UART's own driver.
  const auto ports = describe(fixture.machine(), 12);
  const auto infos = children(at(xml::documentElement(ports.get()), "SERIALPORT"), "DRIVERINFO");
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(textAt(infos[1], "DESCRIPTION"), "serial") << "not the serial-base bus's \"port\"";
}

TEST(UserMachines, TouchpadsTabletsAndPensArePointersButTouchScreensAndJoysticksAreNot) {
  // Writes a one-device /proc/bus/input/devices into a temporary tree with the given bitmap lines
  // and parses it. A default InputDevice comes back when nothing parses, so isMouse then reports
  // on an empty device.
  const auto device = [](const std::string& bitmaps) {
    FixtureMachine fixture("vm");
    testsupport::TempFolder tree;
    testsupport::WriteFile(tree.path() + "/proc/bus/input/devices", "I: Bus=0018\nN: Name=\"x\"\n" + bitmaps + "\n");
    const auto devices = readInputDevices(platform::SysRoot(tree.path()));
    return devices.empty() ? InputDevice{} : devices[0];
  };
  EXPECT_TRUE(device("B: EV=1b\nB: KEY=e520 10000 0 0 0 0\nB: ABS=2e0800000000003\n").isMouse()) << "touchpad";
  EXPECT_TRUE(device("B: EV=1b\nB: KEY=1c03 0 0 0 0 0\nB: ABS=1000003\n").isMouse()) << "pen: tool pen and stylus";
  EXPECT_TRUE(device("B: EV=1f\nB: KEY=70000 0 0 0 0\nB: ABS=3\nB: REL=100\n").isMouse()) << "virtual machine tablet";
  EXPECT_FALSE(device("B: EV=b\nB: KEY=400 0 0 0 0 0\nB: ABS=260800000000003\n").isMouse()) << "touch screen";
  EXPECT_FALSE(device("B: EV=1b\nB: KEY=7fdb000000000000 0 0 0 0\nB: ABS=3003f\n").isMouse()) << "game pad";
}

TEST(UserMachines, EdidExtensionBlocksAddTheirModes) {
  FixtureMachine fixture("gpu-desktop");
  // readFile gives no value when the file is missing, so the ASSERT stops before the size check.
  const auto bytes = fixture.root().readFile("/sys/class/drm/card1-HDMI-A-2/edid");
  ASSERT_TRUE(bytes);
  // EDID comes in 128-byte blocks, so 256 bytes are the base block plus one extension.
  ASSERT_EQ(bytes->size(), 256u);
  const auto edid = parseEdid(*bytes);
  ASSERT_TRUE(edid);
  // Checks that a mode with the given width, height and rate is somewhere in the parsed list, in
  // any position.
  const auto has = [&](DisplayMode mode) { return std::find(edid->modes.begin(), edid->modes.end(), mode) != edid->modes.end(); };
  EXPECT_TRUE(has({3840, 2160, 60})) << "video code 97";
  EXPECT_TRUE(has({3840, 2160, 50})) << "video code 96";
  EXPECT_TRUE(has({1920, 1080, 60})) << "video code 16 marked native (144)";
  // A block count larger than what was read is bounded by the bytes.
  std::string cut = bytes->substr(0, 128);
  // Only the base block is passed, although it announces an extension; parsing must still succeed
  // with what is there.
  EXPECT_TRUE(parseEdid(cut));
}

// Numbers no kernel writes, as a damaged or hostile tree may hold them: every class still
// answers, and the sanitizers of the test build see no overflow.
TEST(UserMachines, HostileNumbersInTheTreeAreCheckedNotTrusted) {
  testsupport::TempFolder tree;
  const std::string root = tree.path();
  const std::string disk = root + "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
  // A range up to the largest 32-bit signed value, so any per-processor array sized from it would
  // be huge.
  testsupport::WriteFile(root + "/sys/devices/system/cpu/online", "0-2147483647\n");
  // A processor number too large for 64 bits and a clock of 1e308 MHz.
  testsupport::WriteFile(root + "/proc/cpuinfo", "processor\t: 99999999999999999999\nmodel name\t: x\n\n"
                                                 "processor\t: 2147483647\ncpu MHz\t\t: 1e308\n\n");
  // MemTotal is the largest 64-bit value, so any conversion of kB to bytes overflows, and
  // MemAvailable is too large to parse into 64 bits.
  testsupport::WriteFile(root + "/proc/meminfo", "MemTotal: 18446744073709551615 kB\nMemAvailable: 99999999999999999999 kB\n");
  // The largest signed 64-bit sector count; multiplied by the 4096-byte sector size it overflows.
  testsupport::WriteFile(disk + "/block/sdz/size", "9223372036854775807\n");
  testsupport::WriteFile(disk + "/block/sdz/dev", "8:0\n");
  testsupport::WriteFile(disk + "/block/sdz/queue/logical_block_size", "4096\n");
  // Neither partition has a usable number: the first is beyond 64 bits and has a negative start,
  // and the second is one past the largest signed 32-bit value.
  testsupport::WriteFile(disk + "/block/sdz/sdz1/partition", "99999999999999999999\n");
  testsupport::WriteFile(disk + "/block/sdz/sdz1/start", "-1\n");
  testsupport::WriteFile(disk + "/block/sdz/sdz1/size", "9223372036854775807\n");
  testsupport::WriteFile(disk + "/block/sdz/sdz2/partition", "2147483648\n");
  testsupport::WriteFile(disk + "/block/sdz/sdz2/start", "0\n");
  testsupport::WriteFile(disk + "/block/sdz/sdz2/size", "9223372036854775807\n");
  // As in sysfs, the disk's device link leads back to the SCSI device folder two levels up.
  std::filesystem::create_directory_symlink("../..", disk + "/block/sdz/device");
  std::filesystem::create_directories(root + "/sys/block");
  std::filesystem::create_directory_symlink(
      "../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sdz", root + "/sys/block/sdz");
  testsupport::WriteFile(root + "/proc/net/route", "Iface\tDestination\tGateway\tFlags\neth0\t0\tFFFFFFFF\tFFFFFFFFFFFFFFFFFFFF\n");
  std::string edid(128, '\0');
  edid.replace(0, 8, std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8));
  edid[126] = '\xFF';   // 255 extensions announced, none present
  edid[54] = '\xFF';
  edid[55] = '\xFF';
  testsupport::WriteFile(root + "/sys/devices/pci0000:00/0000:00:02.0/drm/card0/card0-DP-1/edid", edid);
  testsupport::WriteFile(root + "/sys/devices/pci0000:00/0000:00:02.0/drm/card0/card0-DP-1/status", "connected\n");
  std::filesystem::create_directories(root + "/sys/class/drm");
  std::filesystem::create_directory_symlink("../../devices/pci0000:00/0000:00:02.0/drm/card0/card0-DP-1",
                                            root + "/sys/class/drm/card0-DP-1");
  FixtureMachine fixture("vm");
  const platform::SysRoot sysroot(root);
  FixtureProbe probe(sysroot);
  Machine machine{sysroot, fixture.cpuid(), fixture.time(), probe};
  // Every component from 1 to 18 is described and the document thrown away. The test only needs
  // each call to return on this tree.
  for (int32_t component = 1; component <= 18; ++component) {
    if (component == 11) continue;   // modems probe ports, not files
    SCOPED_TRACE(component);
    describe(machine, component);
  }
  // With no partition numbered usably, the drive has no PARTITIONS element at all.
  const auto disks = describe(machine, 3);
  EXPECT_EQ(textAt(xml::documentElement(disks.get()), "PHYSICALDRIVE/PARTITIONS"), "<absent>")
      << "no partition with a usable number";
}

// A tree with a thousand monitor connectors on one card and 512 network adapters on their
// own PCI functions (SR-IOV), each reached through links with "..", as sysfs has them.
void buildManyDevices(const std::string& root) {
  namespace fs = std::filesystem;
  // Writes a PCI function's vendor, device and class files and links it from /sys/bus/pci/devices
  // with a relative path, as sysfs does.
  const auto pciFunction = [&](const std::string& address, const char* cls) {
    const std::string folder = root + "/sys/devices/pci0000:00/" + address;
    testsupport::WriteFile(folder + "/vendor", "0x8086\n");
    testsupport::WriteFile(folder + "/device", "0x1520\n");
    testsupport::WriteFile(folder + "/class", std::string(cls) + "\n");
    fs::create_directories(root + "/sys/bus/pci/devices");
    fs::create_directory_symlink("../../../devices/pci0000:00/" + address, root + "/sys/bus/pci/devices/" + address);
  };
  // The graphics function that owns card0; its class 0x030000 marks a display controller.
  pciFunction("0000:00:02.0", "0x030000");
  fs::create_directories(root + "/proc");   // a machine's tree has both proc/ and sys/
  fs::create_directories(root + "/sys/class/drm");
  fs::create_directories(root + "/sys/devices/pci0000:00/0000:00:02.0/drm/card0");
  // The card's device link climbs back to its PCI function through "..".
  fs::create_directory_symlink("../../../0000:00:02.0", root + "/sys/devices/pci0000:00/0000:00:02.0/drm/card0/device");
  fs::create_directory_symlink("../../devices/pci0000:00/0000:00:02.0/drm/card0", root + "/sys/class/drm/card0");
  // Each of the 1000 connectors reports "connected" and is linked from /sys/class/drm, so
  // component 9 counts 1000 monitors.
  for (int n = 0; n < 1000; ++n) {
    const std::string name = "card0-DP-" + std::to_string(n);
    testsupport::WriteFile(root + "/sys/devices/pci0000:00/0000:00:02.0/drm/card0/" + name + "/status", "connected\n");
    fs::create_directory_symlink("../../devices/pci0000:00/0000:00:02.0/drm/card0/" + name, root + "/sys/class/drm/" + name);
  }
  fs::create_directories(root + "/sys/class/net");
  for (int n = 0; n < 512; ++n) {
    char address[16];
    // n/256 picks the bus, (n/8)%32 the device and n%8 the function, so all 512 addresses differ.
    // For example, n = 300 gives "0000:11:05.4".
    std::snprintf(address, sizeof address, "0000:%02x:%02x.%d", 0x10 + n / 256, (n / 8) % 32, n % 8);
    pciFunction(address, "0x020000");
    const std::string net = "/sys/devices/pci0000:00/" + std::string(address) + "/net/vf" + std::to_string(n);
    testsupport::WriteFile(root + net + "/type", "1\n");
    // Two levels up from the vfN folder is the adapter's PCI function.
    fs::create_directory_symlink("../..", root + net + "/device");
    // net.substr(4) drops "/sys", and "../.." from /sys/class/net climbs to /sys, so the link
    // reaches /sys/devices/….
    fs::create_directory_symlink("../.." + net.substr(4), root + "/sys/class/net/vf" + std::to_string(n));
  }
}

// Seconds of CPU time used by the calling thread, as a double.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Every class reads each device once.
TEST(UserMachines, AMachineWithManyDevicesIsDescribedInLinearTime) {
  testsupport::TempFolder tree;
  buildManyDevices(tree.path());
  FixtureMachine fixture("vm");
  const platform::SysRoot sysroot(tree.path());
  FixtureProbe probe(sysroot);
  Machine machine{sysroot, fixture.cpuid(), fixture.time(), probe};
  // The PCI count is 513: the 512 adapters plus the graphics function.
  for (const auto& [component, count, element] : {std::tuple{9, "1000", "MONITORSNO"}, std::tuple{6, "512", "NETCARDSNO"},
                                                  std::tuple{15, "513", "PCIDEVICESNO"}}) {
    // The processor time of this thread, not the wall clock: a machine busy with other work
    // slows the wall clock, never the work this thread itself does.
    const double start = threadSeconds();
    const auto doc = describe(machine, component);
    const double seconds = threadSeconds() - start;
    EXPECT_EQ(textAt(xml::documentElement(doc.get()), element), count);
    // Rebuilding the PCI list per device took a minute here; reading each device once takes
    // well under a second even with the sanitizers.
    EXPECT_LT(seconds, 10.0) << element;
  }
}

// A busy machine renames files all the time, and each rename can make the kernel refuse a
// lookup through ".." inside the tree for a moment: no adapter may vanish from a description.
TEST(UserMachines, NoDeviceVanishesWhileTheMachineRenamesFiles) {
  testsupport::TempFolder tree;
  buildManyDevices(tree.path());
  FixtureMachine fixture("vm");
  const platform::SysRoot sysroot(tree.path());
  FixtureProbe probe(sysroot);
  Machine machine{sysroot, fixture.cpuid(), fixture.time(), probe};
  // An O_PATH descriptor of the tree's root, used by lookupRaced to resolve paths relative to the
  // tree.
  const int rootFd = ::open(tree.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(rootFd, 0);
  // The renames run for as long as this object lives, which covers all ten rounds below.
  testsupport::RenameLoop renames;
  int raced = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const auto doc = describe(machine, 6);
    EXPECT_EQ(textAt(xml::documentElement(doc.get()), "NETCARDSNO"), "512");
    for (int n = 0; n < 512; ++n) {
      // Counts the lookups that raced a rename. It only shows whether races happened on this
      // machine, while the NETCARDSNO check above is the actual assertion.
      raced += testsupport::lookupRaced(rootFd, "sys/class/net/vf" + std::to_string(n) + "/type");
    }
  }
  ::close(rootFd);
  // Without any race, the rounds proved nothing about vanishing adapters, so the test is reported
  // as skipped rather than passed.
  if (raced == 0) GTEST_SKIP() << "no lookup raced a rename on this machine (a kernel without openat2?)";
}

}  // namespace
}  // namespace hvx::hwdesc::testing
