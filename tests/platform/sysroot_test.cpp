/*
 * Tests SysRoot, which maps absolute system paths such as /proc and /sys onto a chosen root
 * folder, along with the lower-level openers it relies on. A fixture builds a small tree in the
 * temp folder for each test and removes it afterwards. The tests cover path mapping, reading
 * files, lines and integers, listing folders and reading links. They check that FIFOs and devices
 * of the wrong kind are refused without blocking, that links resolve as if the root were "/" and
 * cannot leave it, and that reads survive rename races. They also cover the replaceable
 * process-wide root and configuration files read through the tree.
 */
#include "platform/sysroot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/config_files.h"
#include "platform/open_in_root.h"
#include "tests/support/rename_loop.h"

namespace fs = std::filesystem;
using hvx::platform::SysRoot;

namespace {

class SysRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test runs from sharing a tree, and any leftover
    // from an earlier run is cleared first.
    dir_ = fs::temp_directory_path() / ("hvx-sysroot-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sys/class/net/eth0");
    fs::create_directories(dir_ / "sys/bus/pci/drivers/e1000e");
    put("proc/meminfo", "MemTotal:       16318504 kB\nMemFree: 1 kB\n");
    put("sys/class/net/eth0/mtu", "1500\n");
    put("sys/class/net/eth0/blank", "  \n");
    // A trailing space, tab and CR before the newline, followed by a second line, test how
    // readLine trims and where it stops.
    put("sys/class/net/eth0/crlf", "up \t\r\nsecond\n");
    // A relative link to a folder; its trailing slash lets the test check that linkBaseName
    // ignores it.
    fs::create_directory_symlink("../../../bus/pci/drivers/e1000e/", dir_ / "sys/class/net/eth0/driver");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  fs::path dir_;
};

TEST_F(SysRootTest, MapsSystemPathsIntoTheRoot) {
  // A trailing slash on the root is dropped. A default or empty root means the live system, whose
  // paths map to themselves.
  const SysRoot root(dir_.string() + "/");
  EXPECT_EQ(root.root(), dir_.string());
  EXPECT_FALSE(root.isLive());
  EXPECT_EQ(root.path("/proc/meminfo"), dir_.string() + "/proc/meminfo");
  EXPECT_TRUE(root.exists("/proc/meminfo"));
  EXPECT_TRUE(root.isDirectory("/sys/class/net"));
  EXPECT_FALSE(root.isDirectory("/proc/meminfo"));
  EXPECT_FALSE(root.exists("/etc/hosts"));

  const SysRoot live;
  EXPECT_TRUE(live.isLive());
  EXPECT_EQ(live.path("/proc/meminfo"), "/proc/meminfo");
  EXPECT_EQ(SysRoot("").root(), "/");
}

TEST_F(SysRootTest, ReadsFilesLinesAndTruncatesAtTheLimit) {
  const SysRoot root(dir_.string());
  EXPECT_EQ(root.readFile("/proc/meminfo").value_or(""), "MemTotal:       16318504 kB\nMemFree: 1 kB\n");
  // The limit cuts the read at 8 bytes.
  EXPECT_EQ(root.readFile("/proc/meminfo", 8).value_or(""), "MemTotal");
  EXPECT_EQ(root.readLine("/proc/meminfo").value_or(""), "MemTotal:       16318504 kB");
  // readLine returns only the first line, with trailing spaces, tab and CR stripped. A line of
  // only spaces gives an empty string, not nothing.
  EXPECT_EQ(root.readLine("/sys/class/net/eth0/crlf").value_or(""), "up");
  EXPECT_EQ(root.readLine("/sys/class/net/eth0/blank").value_or("x"), "");
  EXPECT_FALSE(root.readFile("/proc/missing"));
  EXPECT_FALSE(root.readLine("/proc/missing"));
  // A folder is no file.
  EXPECT_FALSE(root.readLine("/sys/class/net"));
}

TEST_F(SysRootTest, ReadsIntegersInDecimalAndHex) {
  const SysRoot root(dir_.string());
  // readInteger trims surrounding whitespace and takes 0x or 0X as hex, but reads a leading zero
  // as plain decimal, so 010 is 10. It refuses trailing text, inner spaces, a bare prefix, an
  // empty value and anything beyond long long.
  const struct {
    const char* text;
    std::optional<long long> value;
  } cases[] = {
      {"1500\n", 1500},     {"  42  \n", 42},   {"-7\n", -7},     {"0x1F\n", 31},  {"0X10", 16},
      {"010\n", 10},        {"0\n", 0},         {"12abc\n", {}},  {"0x\n", {}},    {"\n", {}},
      {"abc\n", {}},        {"99999999999999999999\n", {}},       {"3 4\n", {}},
  };
  for (const auto& c : cases) {
    // The same file is rewritten for each case, so only its text varies.
    put("sys/value", c.text);
    EXPECT_EQ(root.readInteger("/sys/value"), c.value) << "text: " << c.text;
  }
  EXPECT_FALSE(root.readInteger("/sys/none"));
}

TEST_F(SysRootTest, ListsSortedAndReadsLinks) {
  const SysRoot root(dir_.string());
  // Entries come back sorted by name, and a missing folder lists as empty.
  EXPECT_EQ(root.list("/sys/class/net/eth0"), (std::vector<std::string>{"blank", "crlf", "driver", "mtu"}));
  EXPECT_TRUE(root.list("/sys/nothing").empty());
  // readLink returns the target text unchanged; linkBaseName returns its last component with the
  // trailing slash ignored.
  EXPECT_EQ(root.readLink("/sys/class/net/eth0/driver").value_or(""), "../../../bus/pci/drivers/e1000e/");
  EXPECT_EQ(root.linkBaseName("/sys/class/net/eth0/driver").value_or(""), "e1000e");
  EXPECT_FALSE(root.readLink("/sys/class/net/eth0/mtu"));
  EXPECT_FALSE(root.linkBaseName("/sys/class/net/eth0/mtu"));
  // A link is followed when reading through it.
  EXPECT_TRUE(root.isDirectory("/sys/class/net/eth0/driver"));
}

// A FIFO would block a plain open for ever and a device could act when read: only regular
// files are read, and the answer comes at once.
TEST_F(SysRootTest, AFifoInTheTreeIsRefusedWithoutWaiting) {
  // Neither FIFO has a writer, so a blocking open would hang; the two-second bound below catches
  // that.
  ASSERT_EQ(::mkfifo((dir_ / "proc/meminfo-fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "sys/class/net/eth0/mtu-fifo").c_str(), 0600), 0);
  const SysRoot root(dir_.string());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(root.readFile("/proc/meminfo-fifo"));
  EXPECT_FALSE(root.readInteger("/sys/class/net/eth0/mtu-fifo"));
  EXPECT_TRUE(root.exists("/proc/meminfo-fifo"));
  EXPECT_FALSE(root.isDirectory("/proc/meminfo-fifo"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The live root refuses the same way.
  EXPECT_FALSE(SysRoot("/").readFile((dir_ / "proc/meminfo-fifo").string()));
}

TEST_F(SysRootTest, AFifoInTheConfigurationFilesFolderIsNoFile) {
  using namespace hvx::platform;
  fs::create_directories(dir_ / "config");
  const std::string before = configFilesFolder();
  setConfigFilesFolder((dir_ / "config").string());
  for (int32_t id = 1; id <= 8; ++id) {
    // The system's own files (hosts) are read through the tree, the others from the folder.
    const std::string path = configFilePath(id);
    // A path already inside the tree belongs to the configuration folder and is used as is. Any
    // other is a system path and is placed in the tree by dropping its leading slash.
    const fs::path file = path.rfind(dir_.string(), 0) == 0 ? fs::path(path) : dir_ / path.substr(1);
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int32_t id = 1; id <= 8; ++id) EXPECT_FALSE(readConfigFile(id, SysRoot(dir_.string()), 4096)) << id;
  // Restores the process-wide folder so later tests see the one this test started with.
  setConfigFilesFolder(before);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Links are resolved as if the tree were "/": a link to /etc/passwd reads the tree's own
// etc/passwd (here none), a relative link cannot climb out, and links inside the tree work.
TEST_F(SysRootTest, LinksAreResolvedInsideTheRoot) {
  const fs::path outside = dir_.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret") << "root:secret\n";
  fs::create_directories(dir_ / "sys/class/dmi/id");
  // Escapes tried below: an absolute link to a file outside, a relative link with more .. than the
  // tree is deep, a folder link pointing outside, and a path that starts with ...
  fs::create_symlink(outside / "secret", dir_ / "sys/class/dmi/id/product_name");
  fs::create_symlink("../../../../../../../../" + (outside / "secret").relative_path().string(),
                     dir_ / "sys/class/dmi/id/product_serial");
  fs::create_directory_symlink(outside, dir_ / "sys/class/dmi/id/outside-folder");
  fs::create_symlink("/proc/meminfo", dir_ / "sys/class/dmi/id/inside");

  for (const bool walk : {false, true}) {
    const int rootFd = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootFd, 0);
    // Both openers must give the same answers: the walking one, and the one the failure messages
    // call openat2.
    const auto opener = walk ? hvx::platform::openInRootByWalk : hvx::platform::openInRoot;
    for (const char* escaping : {"sys/class/dmi/id/product_name", "sys/class/dmi/id/product_serial",
                                 "sys/class/dmi/id/outside-folder/secret", "../../../../etc/hostname"}) {
      const int fd = opener(rootFd, escaping, O_RDONLY);
      EXPECT_LT(fd, 0) << escaping << (walk ? " (walk)" : "");
      if (fd >= 0) ::close(fd);
    }
    const int fd = opener(rootFd, "sys/class/dmi/id/inside", O_RDONLY);
    EXPECT_GE(fd, 0) << (walk ? "walk" : "openat2");
    char text[8] = {};
    EXPECT_EQ(::read(fd, text, 8), 8);
    EXPECT_EQ(std::string(text, 8), "MemTotal");
    ::close(fd);
    const int folder = opener(rootFd, "sys/class/net/eth0/driver", O_RDONLY | O_DIRECTORY);
    EXPECT_GE(folder, 0) << (walk ? "walk" : "openat2");
    ::close(folder);
    const int notFolder = opener(rootFd, "proc/meminfo", O_RDONLY | O_DIRECTORY);
    EXPECT_LT(notFolder, 0);
    // O_DIRECTORY on a regular file must fail with ENOTDIR specifically.
    EXPECT_EQ(errno, ENOTDIR);
    // driver resolves to sys/bus/pci/drivers/e1000e, and five .. from there land exactly on the
    // root, so this path stays inside and opens.
    const int up = opener(rootFd, "sys/class/net/eth0/driver/../../../../../proc/meminfo", O_RDONLY);
    EXPECT_GE(up, 0) << (walk ? "walk" : "openat2");
    ::close(up);
    ::close(rootFd);
  }
  const SysRoot root(dir_.string());
  // SysRoot resolves the same way: the escaping links read as absent, while the absolute link to
  // /proc/meminfo reads the tree's own copy.
  EXPECT_FALSE(root.readFile("/sys/class/dmi/id/product_name"));
  EXPECT_FALSE(root.readLine("/sys/class/dmi/id/product_serial"));
  EXPECT_TRUE(root.list("/sys/class/dmi/id/outside-folder").empty());
  EXPECT_EQ(root.readLine("/sys/class/dmi/id/inside").value_or(""), "MemTotal:       16318504 kB");
  fs::remove_all(outside);
}

// Renames elsewhere on the machine make the kernel refuse lookups through ".." now and then
// (EAGAIN): a file behind such a link is still read every time, never taken for missing.
TEST_F(SysRootTest, FilesBehindUpLinksAreReadWhileTheMachineRenamesFiles) {
  constexpr int kLinks = 256;
  fs::create_directories(dir_ / "sys/class/many");
  for (int n = 0; n < kLinks; ++n) {
    const std::string name = "dev" + std::to_string(n);
    put("sys/devices/" + name + "/type", std::to_string(n) + "\n");
    // Each link reaches its target through .., the lookup step that the comment above says the
    // kernel may refuse while renames happen.
    fs::create_directory_symlink("../../devices/" + name, dir_ / "sys/class/many" / name);
  }
  const SysRoot root(dir_.string());
  const int rootFd = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(rootFd, 0);
  hvx::testsupport::RenameLoop renames;
  int raced = 0;
  int missing = 0;
  const auto start = std::chrono::steady_clock::now();
  // Enough rounds that the race is seen (a few per cent of lookups race here), bounded in time.
  for (int round = 0; round < 20 || (raced == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30));
       ++round) {
    for (int n = 0; n < kLinks; ++n) {
      const std::string link = "sys/class/many/dev" + std::to_string(n) + "/type";
      // lookupRaced reports whether a plain lookup of the same path raced, while readLine must
      // still return the right value every time.
      if (hvx::testsupport::lookupRaced(rootFd, link)) ++raced;
      if (root.readLine("/" + link) != std::to_string(n)) ++missing;
    }
  }
  ::close(rootFd);
  EXPECT_EQ(missing, 0);
  // Without a single race nothing about retrying was shown, so the test is skipped rather than
  // passed, but only after the missing count has been checked.
  if (raced == 0) GTEST_SKIP() << "no lookup raced a rename on this machine (a kernel without openat2?)";
}

// A device path of a tree is opened only inside the tree, only without waiting, and only when
// it is the kind expected: a FIFO, a link out of the tree (absolute or by "..") or a file
// where a port was expected is refused at once, unread.
TEST_F(SysRootTest, DeviceNodesAreOpenedInsideTheRootAndOnlyOfTheKindExpected) {
  using Kind = SysRoot::DeviceKind;
  // Outside the tree: what a link that escaped would read.
  const fs::path outside = dir_.string() + "-outside.img";
  std::ofstream(outside) << std::string(512, 'X');
  // Inside a tree a regular file is accepted as a block device, so this file opens; as a character
  // device it is refused.
  put("dev/sde", std::string(512, 'E'));   // a disk image standing in for a disk
  ASSERT_EQ(::mkfifo((dir_ / "dev/sda").c_str(), 0600), 0);
  fs::create_symlink("/etc/shadow", dir_ / "dev/sdb");
  fs::create_symlink("/dev/ttyS0", dir_ / "dev/sdc");
  fs::create_symlink(outside, dir_ / "dev/sdd");
  fs::create_symlink("../../../../../../" + outside.string(), dir_ / "dev/sdf");
  fs::create_directories(dir_ / "dev/input");
  fs::create_symlink("/dev/null", dir_ / "dev/input/event0");
  const SysRoot root(dir_.string());
  // Traced: sda is a FIFO and is refused as the wrong kind with ENODEV. sdb, sdc, sdd and sdf are
  // absolute or climbing links resolved inside the tree, where their targets do not exist, so they
  // fail with ENOENT. event0 points to /dev/null, which the tree lacks.
  const struct {
    const char* device;
    Kind kind;
    int error;   // 0: opened
  } cases[] = {
      {"/dev/sda", Kind::kBlock, ENODEV},          {"/dev/sdb", Kind::kBlock, ENOENT},
      {"/dev/sdc", Kind::kBlock, ENOENT},          {"/dev/sdd", Kind::kBlock, ENOENT},
      {"/dev/sdf", Kind::kBlock, ENOENT},          {"/dev/sde", Kind::kBlock, 0},
      {"/dev/sde", Kind::kCharacter, ENODEV},      {"/dev/sda", Kind::kCharacter, ENODEV},
      {"/dev/input/event0", Kind::kCharacter, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    const int fd = root.openDevice(c.device, c.kind, O_RDONLY);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (c.error == 0) {
      ASSERT_GE(fd, 0) << std::strerror(errno);
      char first = 0;
      EXPECT_EQ(::read(fd, &first, 1), 1);
      EXPECT_EQ(first, 'E');
      // The open adds O_NONBLOCK even though the caller asked only for O_RDONLY.
      EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
  }
  // What a caller refuses after looking is never opened.
  int looked = 0;
  errno = 0;
  // The check callback sees the node's stat first; returning false makes openDevice fail with
  // EPERM after a single call.
  EXPECT_EQ(root.openDevice("/dev/sde", Kind::kBlock, O_RDONLY, [&](const struct stat& node) {
    ++looked;
    EXPECT_TRUE(S_ISREG(node.st_mode));
    return false;
  }), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(looked, 1);
  // On the live system a plain file is no disk.
  errno = 0;
  // On the live root the same plain file is refused as a block device, with ENODEV.
  EXPECT_EQ(SysRoot("/").openDevice(outside.string(), Kind::kBlock, O_RDONLY), -1);
  EXPECT_EQ(errno, ENODEV);
  fs::remove(outside);
}

TEST_F(SysRootTest, AMissingRootOrOneWithoutProcAndSysIsUnusable) {
  EXPECT_FALSE(SysRoot("/").unusableReason());
  // The reasons name the folder and the HVX_SYSROOT setting. A root without proc is refused, and
  // an empty proc folder is enough here to make it usable.
  EXPECT_EQ(SysRoot(dir_.string() + "/none").unusableReason().value_or(""),
            "The system folder \"" + dir_.string() + "/none\" (HVX_SYSROOT) does not exist");
  fs::remove_all(dir_ / "proc");
  EXPECT_EQ(SysRoot(dir_.string()).unusableReason().value_or(""),
            "The system folder \"" + dir_.string() + "\" (HVX_SYSROOT) has no proc folder");
  fs::create_directories(dir_ / "proc");
  EXPECT_FALSE(SysRoot(dir_.string()).unusableReason());
}

TEST_F(SysRootTest, ProcessWideRootCanBeReplacedAndRestored) {
  const SysRoot fixture(dir_.string());
  const std::string before = SysRoot::system().root();
  // setSystem installs the pointer for the whole process, and passing nullptr brings the default
  // root back.
  SysRoot::setSystem(&fixture);
  EXPECT_EQ(&SysRoot::system(), &fixture);
  SysRoot::setSystem(nullptr);
  EXPECT_EQ(SysRoot::system().root(), before);
}

}  // namespace
