// A node of a system tree is opened only once it is known to be what the tree says it is: a
// file of the description or the mount table only when it is a regular file, a port only when its numbers are
// those the tree's sysfs lists for it. Nodes with the numbers of /dev/null (1:3) or /dev/full
// (1:7) stand in for devices whose opening would act; inotify shows whether they were opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/drive_map.h"
#include "platform/port_guard.h"
#include "platform/sysroot.h"
#include "tests/support/node_watch.h"
#include "tests/support/temp_folder.h"

namespace hvx::platform {
namespace {

namespace fs = std::filesystem;
using testsupport::NodeWatch;
using testsupport::WriteFile;

const dev_t kNullNumbers = ::makedev(1, 3);
// /dev/full's numbers: a device whose opening acts on nothing and that programs rarely keep
// open, so a port node with them is free where /dev/null is held by many.
const dev_t kFullNumbers = ::makedev(1, 7);

class NodeTree : public ::testing::Test {
 protected:
  std::string path(const std::string& relative) const { return tree_.path() + "/" + relative; }

  // A character node with /dev/null's numbers at `relative`, or a FIFO; a reason to skip when
  // this machine does not let the test make one or see it opened.
  std::optional<std::string> makeNode(const std::string& relative, mode_t kind, dev_t numbers = kNullNumbers) const {
    const std::string node = path(relative);
    fs::create_directories(fs::path(node).parent_path());
    fs::remove(node);
    return testsupport::makeWatchableNode(node, kind | 0600, kind == S_IFCHR ? numbers : 0);
  }

  testsupport::TempFolder tree_{"hvx-node-tree"};
};

// Whatever reads the tree's files (the description's readers, the drive map's mount table
// kept open from call to call) opens none that is no regular file.
TEST_F(NodeTree, AFileOfTheDescriptionThatIsNoRegularFileIsNeverOpened) {
  WriteFile(path("sys/class/net/eth0/mtu"), "1500\n");
  fs::create_directories(path("sys/block"));
  const SysRoot root(tree_.path());
  // The control: a regular file read through the tree is seen opened.
  {
    NodeWatch watch(path("sys/class/net/eth0/mtu"));
    EXPECT_EQ(root.readInteger("/sys/class/net/eth0/mtu"), 1500);
    EXPECT_TRUE(watch.events() & IN_OPEN);
  }
  const struct {
    const char* file;
    std::function<void()> read;
  } readers[] = {
      {"proc/meminfo",
       [&] {
         EXPECT_EQ(root.readFile("/proc/meminfo"), std::nullopt);
         EXPECT_EQ(root.readLine("/proc/meminfo"), std::nullopt);
         EXPECT_EQ(root.readInteger("/proc/meminfo"), std::nullopt);
         EXPECT_EQ(root.openFile("/proc/meminfo"), -1);
       }},
      {"proc/self/mountinfo",
       [&] {
         DriveMapCache cache(root, true);
         EXPECT_TRUE(cache.current().drives().empty());
         EXPECT_TRUE(cache.current().drives().empty());
         EXPECT_TRUE(DriveMap::build(root).drives().empty());
       }},
  };
  const struct {
    const char* what;
    mode_t kind;
  } kinds[] = {{"a character device", S_IFCHR}, {"a FIFO", S_IFIFO}};
  for (const auto& kind : kinds) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(reader.file) + " as " + kind.what);
      if (auto why = makeNode(reader.file, kind.kind)) GTEST_SKIP() << *why;
      NodeWatch watch(path(reader.file));
      ASSERT_TRUE(watch.watching());
      reader.read();
      EXPECT_EQ(watch.events(), 0u) << "the node was opened";
    }
  }
}

// The tree lists ttyS2 as 4:66; a node under that name (or a link to it) with other numbers is
// some other device and is refused before it is opened. With the numbers the tree lists, the
// same node is opened: the check compares numbers, it does not refuse every node. (The node is
// a device of this machine that no process may hold, or the port would be refused as in use.)
TEST_F(NodeTree, APortNodeIsOpenedOnlyWithTheNumbersTheTreeListsForIt) {
  if (auto held = portRefusal(SysRoot("/"), "/dev/full", "/dev/full")) GTEST_SKIP() << *held;
  if (auto why = makeNode("dev/ttyS2", S_IFCHR, kFullNumbers)) GTEST_SKIP() << *why;
  fs::create_symlink("ttyS2", path("dev/modem"));
  const SysRoot root(tree_.path());
  const struct {
    const char* device;
    std::optional<std::string> listed;  // the tree's sys/class/tty/ttyS2/dev
    bool opened;
  } cases[] = {
      {"/dev/ttyS2", "4:66\n", false},
      {"/dev/modem", "4:66\n", false},
      {"/dev/ttyS2", std::nullopt, false},   // listed nowhere, and no pseudo-terminal
      {"/dev/ttyS2", "1:7\n", true},
      {"/dev/modem", "1:7\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " listed as " + c.listed.value_or("nothing"));
    fs::remove_all(path("sys/class/tty/ttyS2"));
    if (c.listed) WriteFile(path("sys/class/tty/ttyS2/dev"), *c.listed);
    NodeWatch watch(path("dev/ttyS2"));
    std::string refusal;
    PortOpenFailure failure = PortOpenFailure::kNone;
    const int fd = openPort(root, c.device, "COM3", O_RDWR, refusal, &failure);
    if (fd >= 0) ::close(fd);
    if (c.opened) {
      EXPECT_GE(fd, 0) << refusal;
      EXPECT_TRUE(watch.events() & IN_OPEN);
      continue;
    }
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(failure, PortOpenFailure::kNotAPort);
    EXPECT_EQ(refusal, "COM3 (" + std::string(c.device) + ") is not the port the system lists under that name");
    EXPECT_EQ(watch.events(), 0u) << "the node was opened";
  }
}

// A pseudo-terminal is listed in no sysfs folder and is known by its numbers alone; but where
// the tree lists the port under other numbers, a terminal under its name is not that port.
TEST_F(NodeTree, ATerminalUnderAPortNameTheTreeListsOtherwiseIsRefused) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  struct stat terminal {};
  ASSERT_EQ(::stat(::ptsname(master), &terminal), 0);
  fs::create_directories(path("dev"));
  if (::mknod(path("dev/ttyUSB0").c_str(), S_IFCHR | 0600, terminal.st_rdev) != 0) {
    ::close(master);
    GTEST_SKIP() << "device nodes cannot be made here (" << std::strerror(errno) << ")";
  }
  WriteFile(path("sys/class/tty/ttyUSB0/dev"), "188:0\n");
  const SysRoot root(tree_.path());
  std::string refusal;
  PortOpenFailure failure = PortOpenFailure::kNone;
  EXPECT_EQ(openPort(root, "/dev/ttyUSB0", "COM1", O_RDWR, refusal, &failure), -1);
  EXPECT_EQ(failure, PortOpenFailure::kNotAPort);
  EXPECT_EQ(refusal, "COM1 (/dev/ttyUSB0) is not the port the system lists under that name");
  ::close(master);
}

}  // namespace
}  // namespace hvx::platform
