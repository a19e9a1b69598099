// Ports our probes and tests must leave alone: fixture trees for each reason, and the live
// machine with pseudo-terminals held by child processes of the test.
#include "platform/port_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/held_terminal.h"
#include "tests/support/node_watch.h"
#include "tests/support/pts_in_tree.h"

namespace fs = std::filesystem;
using hvx::platform::PortClaim;
using hvx::platform::portRefusal;
using hvx::platform::SysRoot;
using hvx::testsupport::HeldTerminal;

namespace {

// The ways another process holds a terminal, and how the refusal of a port it holds begins.
const struct {
  HeldTerminal::How how;
  std::string refusal;
} kHoldings[] = {
    {HeldTerminal::How::kOpen, "COM1 is in use by another program ("},
    {HeldTerminal::How::kSessionTerminal, "COM1 is the terminal of a running session ("},
};

class PortTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hvx-ports-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* folder : {"dev", "proc", "sys/class/tty/console", "run/lock"}) fs::create_directories(dir_ / folder);
    for (const char* port : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0"}) put("dev/" + std::string(port), "");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  fs::path dir_;
};

TEST_F(PortTree, EachReasonToLeaveAPortAloneIsNamed) {
  put("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
  put("sys/class/tty/console/active", "tty0 ttyUSB0\n");
  fs::create_directories(dir_ / "proc/1234/fd");
  fs::create_symlink("/dev/ttyS1", dir_ / "proc/1234/fd/5");
  fs::create_symlink("/dev/null", dir_ / "proc/1234/fd/0");
  put("proc/1234/comm", "minicom\n");
  put("run/lock/LCK..ttyS2", "      4321\n");
  const SysRoot root(dir_.string());
  const struct {
    const char* device;
    const char* port;
    std::optional<std::string> refusal;
  } cases[] = {
      {"/dev/ttyS0", "COM1", "COM1 is the system console"},
      {"/dev/ttyUSB0", "COM5", "COM5 is the system console"},
      {"/dev/ttyS1", "COM2", "COM2 is in use by another program (minicom, process 1234)"},
      {"/dev/ttyS2", "COM3", "COM3 is locked by another program (process 4321, lock file /run/lock/LCK..ttyS2)"},
      {"/dev/ttyS3", "COM4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(portRefusal(root, c.device, c.port), c.refusal) << c.device;
}

// The console is known by its device number, whatever name or link leads to it: the number
// /proc/consoles gives, the number of a console the active list names, and the device
// /dev/console is. Nothing here opens a device: only the nodes are looked at.
TEST_F(PortTree, TheConsoleIsKnownByItsDeviceNumber) {
  using hvx::platform::isConsoleDevice;
  const SysRoot root(dir_.string());
  const dev_t ttyS0 = ::makedev(4, 64), ttyS1 = ::makedev(4, 65), usb = ::makedev(188, 7);
  EXPECT_FALSE(isConsoleDevice(ttyS0)) << "the fixed set knows only the virtual consoles";
  put("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
  EXPECT_TRUE(isConsoleDevice(root, ttyS0));
  EXPECT_FALSE(isConsoleDevice(root, usb));
  put("sys/class/tty/console/active", "tty0 ttyS1\n");
  put("sys/class/tty/ttyS1/dev", "4:65\n");
  EXPECT_TRUE(isConsoleDevice(root, ttyS1));
  // A node of the console's number under another name is still the console.
  if (::mknod((dir_ / "dev/ttyUSB7").c_str(), S_IFCHR | 0600, ttyS0) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here (" << std::strerror(errno) << ")";
  }
  EXPECT_EQ(portRefusal(root, "/dev/ttyUSB7", "COM3"), "COM3 is the system console");
  fs::create_symlink("ttyUSB7", dir_ / "dev/modem");
  EXPECT_EQ(portRefusal(root, "/dev/modem", "COM4"), "COM4 is the system console");
  // The device /dev/console is (a container's console may be any terminal).
  ASSERT_EQ(::mknod((dir_ / "dev/console").c_str(), S_IFCHR | 0600, usb), 0);
  EXPECT_TRUE(isConsoleDevice(root, usb));
}

// Opening a port: inside the tree only, a character device only, never the console, and
// never waiting. A pseudo-terminal stands for a port of the machine outside the tree.
TEST_F(PortTree, APortIsOpenedOnlyInsideTheTreeAndOnlyWhenItIsATerminalAndNoConsole) {
  using hvx::platform::openPort;
  using hvx::platform::PortOpenFailure;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  ASSERT_EQ(::mkfifo((dir_ / "dev/ttyS4").c_str(), 0600), 0);
  fs::create_symlink(terminal, dir_ / "dev/ttyS5");                      // a terminal outside the tree
  fs::create_symlink("../../../../../../dev/null", dir_ / "dev/ttyS6");  // out by ".."
  const SysRoot root(dir_.string());
  const struct {
    const char* device;
    PortOpenFailure failure;
    std::string refusal;
  } cases[] = {
      {"/dev/ttyS0", PortOpenFailure::kNotAPort, "COM1 (/dev/ttyS0) is not a serial port"},
      {"/dev/ttyS4", PortOpenFailure::kNotAPort, "COM1 (/dev/ttyS4) is not a serial port"},
      {"/dev/ttyS5", PortOpenFailure::kSystem, "COM1 (/dev/ttyS5) cannot be opened: No such file or directory"},
      {"/dev/ttyS6", PortOpenFailure::kSystem, "COM1 (/dev/ttyS6) cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    std::string refusal;
    PortOpenFailure failure = PortOpenFailure::kNone;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openPort(root, c.device, "COM1", O_RDWR, refusal, &failure), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(refusal, c.refusal);
  }
  // The same terminal through the live system opens (the control), and is refused once the
  // kernel names its number as a console.
  std::string refusal;
  const int fd = openPort(SysRoot("/"), terminal, "COM1", O_RDWR, refusal);
  ASSERT_GE(fd, 0) << refusal;
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  struct stat node {};
  ASSERT_EQ(::fstat(fd, &node), 0);
  ::close(fd);
  // A node of that number in the tree, under a name no console has: refused by its number
  // before it is opened (an open would fail otherwise: a terminal opens only through /dev/pts).
  if (::mknod((dir_ / "dev/ttyUSB1").c_str(), S_IFCHR | 0600, node.st_rdev) != 0) {
    ::close(master);
    GTEST_SKIP() << "device nodes cannot be made here (" << std::strerror(errno) << ")";
  }
  put("proc/consoles", "ttyS0                -W- (EC p a)    " + std::to_string(::major(node.st_rdev)) + ":" +
                           std::to_string(::minor(node.st_rdev)) + "\n");
  PortOpenFailure failure = PortOpenFailure::kNone;
  EXPECT_EQ(openPort(root, "/dev/ttyUSB1", "COM2", O_RDWR, refusal, &failure), -1);
  EXPECT_EQ(failure, PortOpenFailure::kConsole);
  EXPECT_EQ(refusal, "COM2 is the system console");
  ::close(master);
}

TEST_F(PortTree, AClaimWritesItsLockFileAndRemovesOnlyItsOwn) {
  const SysRoot root(dir_.string());
  const fs::path lock = dir_ / "run/lock/LCK..ttyS3";
  {
    std::string refusal;
    auto claim = PortClaim::take(root, "/dev/ttyS3", "COM4", refusal);
    ASSERT_TRUE(claim) << refusal;
    std::ifstream in(lock);
    int pid = 0;
    in >> pid;
    EXPECT_EQ(pid, ::getpid());
    // A second claim sees the lock.
    EXPECT_FALSE(PortClaim::take(root, "/dev/ttyS3", "COM4", refusal));
    EXPECT_EQ(refusal, "COM4 is locked by another program (process " + std::to_string(::getpid()) +
                           ", lock file /run/lock/LCK..ttyS3)");
  }
  EXPECT_FALSE(fs::exists(lock));

  // A lock file replaced by another program's while the claim was held stays.
  {
    std::string refusal;
    auto claim = PortClaim::take(root, "/dev/ttyS3", "COM4", refusal);
    ASSERT_TRUE(claim);
    put("run/lock/LCK..ttyS3", "      4321\n");
  }
  EXPECT_TRUE(fs::exists(lock));
}

// The claim's clean-up reads its lock file like every file of the tree: a FIFO or a device node
// (with /dev/null's numbers, so an open would act on nothing) put under the lock file's name
// while the port was held is never opened, and is left where it is.
TEST_F(PortTree, TheClaimsCleanUpOpensNoNodePutUnderItsLockFilesName) {
  const SysRoot root(dir_.string());
  const std::string lock = (dir_ / "run/lock/LCK..ttyS3").string();
  for (const mode_t kind : {S_IFIFO, S_IFCHR}) {
    SCOPED_TRACE(kind == S_IFIFO ? "a FIFO" : "a character device");
    std::optional<hvx::testsupport::NodeWatch> watch;
    {
      std::string refusal;
      auto claim = PortClaim::take(root, "/dev/ttyS3", "COM4", refusal);
      ASSERT_TRUE(claim) << refusal;
      ASSERT_TRUE(fs::remove(lock));
      if (auto why = hvx::testsupport::makeWatchableNode(lock, kind | 0600, ::makedev(1, 3))) GTEST_SKIP() << *why;
      watch.emplace(lock);
      ASSERT_TRUE(watch->watching());
    }
    EXPECT_EQ(watch->events(), 0u) << "the node under the lock file's name was opened";
    struct stat node {};
    ASSERT_EQ(::lstat(lock.c_str(), &node), 0) << "the node was removed";
    EXPECT_EQ(node.st_mode & S_IFMT, kind);
    fs::remove(lock);
  }
}

// A port is judged where it is opened, on the node that was opened: the tree's port name led to
// a free terminal when the port was claimed, and to one another process holds (open, or as its
// session's terminal) by the time it is opened. The held terminal is closed again with nothing
// written to it; led back to the free one, the port opens.
TEST_F(PortTree, ATerminalSwappedInUnderAClaimedPortNameIsJudgedWhereItIsOpened) {
  using hvx::platform::openPort;
  using hvx::platform::PortOpenFailure;
  hvx::testsupport::PtsInTree pts(dir_.string());
  if (!pts.available()) GTEST_SKIP() << pts.reason();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string free = ::ptsname(master);
  const auto leadTo = [&](const std::string& terminal) {
    fs::remove(dir_ / "dev/ttyUSB0");
    fs::create_symlink(terminal, dir_ / "dev/ttyUSB0");
  };
  const SysRoot root(dir_.string());
  for (const auto& c : kHoldings) {
    SCOPED_TRACE(c.refusal);
    HeldTerminal held(c.how);
    ASSERT_GT(held.child(), 0);
    leadTo(free);
    std::string refusal;
    const auto claim = PortClaim::take(root, "/dev/ttyUSB0", "COM1", refusal);
    ASSERT_TRUE(claim) << refusal;
    leadTo(held.device());
    PortOpenFailure failure = PortOpenFailure::kNone;
    const int fd = openPort(root, "/dev/ttyUSB0", "COM1", O_RDWR, refusal, &failure);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(failure, PortOpenFailure::kHeld);
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    EXPECT_NE(refusal.find("process " + std::to_string(held.child()) + ")"), std::string::npos) << refusal;
    // The control: the free terminal under the same name opens.
    leadTo(free);
    const int opened = openPort(root, "/dev/ttyUSB0", "COM1", O_RDWR, refusal, &failure);
    EXPECT_GE(opened, 0) << refusal;
    if (opened >= 0) ::close(opened);
  }
  ::close(master);
}

// A tree whose lock folder is a link, by an absolute path or out by "..", to a folder outside
// it: the link is followed inside the tree (to the tree's own folder of that path), and no lock
// file is ever made or removed in the folder outside.
TEST_F(PortTree, ALockFolderLinkedOutOfTheTreeGetsItsLockFileInsideTheTree) {
  const fs::path outside = dir_.string() + "-locks";
  fs::create_directories(outside);
  const fs::path mirror = dir_ / outside.relative_path();   // the link's target read inside the tree
  fs::create_directories(mirror);
  fs::remove_all(dir_ / "run/lock");
  const SysRoot root(dir_.string());
  for (const std::string& target : {outside.string(), "../../../../../../../.." + outside.string()}) {
    SCOPED_TRACE(target);
    fs::remove(dir_ / "run/lock");
    fs::create_directory_symlink(target, dir_ / "run/lock");
    {
      std::string refusal;
      auto claim = PortClaim::take(root, "/dev/ttyS3", "COM4", refusal);
      ASSERT_TRUE(claim) << refusal;
      EXPECT_EQ(claim->lockFile(), "/run/lock/LCK..ttyS3");
      EXPECT_TRUE(fs::exists(mirror / "LCK..ttyS3"));
      EXPECT_TRUE(fs::is_empty(outside));
    }
    EXPECT_FALSE(fs::exists(mirror / "LCK..ttyS3"));
  }
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

TEST(LivePorts, ATerminalAnotherProcessHoldsIsInUseAndFreeOnceReleased) {
  HeldTerminal held(HeldTerminal::How::kOpen);
  ASSERT_GT(held.child(), 0);
  const SysRoot live("/");
  const auto refusal = portRefusal(live, held.device(), "COM1");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->rfind("COM1 is in use by another program (", 0), 0u) << *refusal;
  EXPECT_NE(refusal->find("process " + std::to_string(held.child()) + ")"), std::string::npos) << *refusal;
  held.release();
  EXPECT_EQ(portRefusal(live, held.device(), "COM1"), std::nullopt);
}

TEST(LivePorts, TheTerminalOfASessionIsRefused) {
  HeldTerminal held(HeldTerminal::How::kSessionTerminal);
  ASSERT_GT(held.child(), 0);
  const auto refusal = portRefusal(SysRoot("/"), held.device(), "COM1");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->rfind("COM1 is the terminal of a running session (", 0), 0u) << *refusal;
}

// A node in a fixture tree is a device of this machine: a terminal a process of the machine
// holds, or that is a session's terminal, is refused under whatever name the tree gives it,
// though the tree's own /proc shows no process at all.
TEST_F(PortTree, ATerminalTheMachinesProcessesHoldIsRefusedInATree) {
  for (const auto& c : kHoldings) {
    SCOPED_TRACE(c.refusal);
    HeldTerminal held(c.how);
    ASSERT_GT(held.child(), 0);
    struct stat terminal {};
    ASSERT_EQ(::stat(held.device().c_str(), &terminal), 0);
    fs::remove(dir_ / "dev/ttyUSB0");
    if (::mknod((dir_ / "dev/ttyUSB0").c_str(), S_IFCHR | 0600, terminal.st_rdev) != 0) {
      GTEST_SKIP() << "device nodes cannot be made here (" << std::strerror(errno) << ")";
    }
    put("sys/class/tty/ttyUSB0/dev", std::to_string(::major(terminal.st_rdev)) + ":" +
                                         std::to_string(::minor(terminal.st_rdev)) + "\n");
    const SysRoot root(dir_.string());
    const auto refusal = portRefusal(root, "/dev/ttyUSB0", "COM1");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind(c.refusal, 0), 0u) << *refusal;
    EXPECT_NE(refusal->find("process " + std::to_string(held.child()) + ")"), std::string::npos) << *refusal;
    std::string why;
    EXPECT_FALSE(PortClaim::take(root, "/dev/ttyUSB0", "COM1", why));
    EXPECT_EQ(why, *refusal);
    held.release();
    EXPECT_EQ(portRefusal(root, "/dev/ttyUSB0", "COM1"), std::nullopt);
  }
}

TEST(LivePorts, AnAdvisoryLockOnTheOpenPortIsSeen) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string device = ::ptsname(master);
  std::string refusal;
  const auto claim = PortClaim::take(SysRoot("/"), device, "COM1", refusal);
  ASSERT_TRUE(claim) << refusal;
  // Another open of the same terminal holds an exclusive lock, as a terminal program would.
  const int other = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const int ours = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_FALSE(claim->lockOpened(ours, refusal));
  EXPECT_EQ(refusal, "COM1 is locked by another program");
  ::close(other);
  EXPECT_TRUE(claim->lockOpened(ours, refusal));
  ::close(ours);
  ::close(master);
}

}  // namespace
