// libHalvexSerial.so as the serial tester binds it, with COM1 a loopback plug on a
// pseudo-terminal, found through a fixture system tree.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "outside/serial/halvex_serial.h"
#include "tests/outside/drive_fixture.h"
#include "tests/outside/pty_loopback.h"
#include "tests/support/pts_in_tree.h"

namespace {

// The library reads the system tree's location once, at its first use, and stays loaded: one
// plug and one fixture tree serve every test of the process.
class SerialLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    // Before the plug starts its thread: a user namespace needs a process of one thread.
    std::string unused;
    hvx::testsupport::ownMountNamespace(unused);
    plug = new hvx::testing::PtyLoopback;
    root = new hvx::testing::TempDir;
    fs::copy(fs::path(hvx::testing::fixturesDir()) / "outside" / "serial", root->path(), fs::copy_options::recursive);
    fs::create_directories(root->path() + "/dev");
    // Absolute, as a machine's own links are: resolved inside the tree, which shows the
    // test's terminals at dev/pts.
    fs::create_symlink(plug->portDevice(), root->path() + "/dev/ttyUSB0");
    // Listed with the terminal's own numbers: a port is opened only as the device the tree lists.
    hvx::testing::writeWholeFile(root->path() + "/sys/class/tty/ttyUSB0/dev",
                                 hvx::testsupport::deviceNumbersText(plug->portDevice()));
    pts = new hvx::testsupport::PtsInTree(root->path());
    ::setenv("HVX_SYSROOT", root->path().c_str(), 1);
    handle = ::dlopen((hvx::testing::binDir() + "/libHalvexSerial.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  static void TearDownTestSuite() {
    delete pts;   // before the tree goes: the terminals are not the tree's to remove
    pts = nullptr;
    delete root;
    delete plug;
    root = nullptr;
    plug = nullptr;
  }

  void SetUp() override {
    if (!pts->available()) GTEST_SKIP() << "the plug cannot be shown in the system tree: " << pts->reason();
    ASSERT_NE(handle, nullptr) << ::dlerror();
    sendReceive = reinterpret_cast<HVXSerialSendRcvTest_t>(::dlsym(handle, "HVXSerialSendRcvTest"));
    lastError = reinterpret_cast<GetPortLastError_t>(::dlsym(handle, "GetPortLastError"));
    ASSERT_NE(sendReceive, nullptr);
    ASSERT_NE(lastError, nullptr);
  }

  std::string lastErrorText() {
    std::unique_ptr<char, decltype(&std::free)> text(lastError(), &std::free);
    return text ? std::string(text.get()) : std::string("<null>");
  }

  static inline hvx::testing::PtyLoopback* plug = nullptr;
  static inline hvx::testing::TempDir* root = nullptr;
  static inline hvx::testsupport::PtsInTree* pts = nullptr;
  static inline void* handle = nullptr;
  HVXSerialSendRcvTest_t sendReceive = nullptr;
  GetPortLastError_t lastError = nullptr;
};

TEST_F(SerialLibraryTest, Com1PassesEveryRateAndItsNameIsLeftAlone) {
  char port[] = "COM1\0\0\0\0";
  char before[sizeof port];
  std::memcpy(before, port, sizeof port);
  for (int32_t rate : {110, 14400, 56000, 115200}) {
    EXPECT_EQ(sendReceive(port, -1, rate, 16, 10 * 1000), 0) << rate << ": " << lastErrorText();
  }
  EXPECT_EQ(std::memcmp(port, before, sizeof port), 0);
  EXPECT_EQ(lastErrorText(), "");
}

TEST_F(SerialLibraryTest, PortsThatAreNotThereFailWithTheirReason) {
  struct Case {
    const char* port;
    int16_t status;
    const char* text;
  };
  for (const Case& c : {Case{"COM2", kSerialNoSuchPort, "There is no serial port COM2 on this computer"},
                        Case{"LPT1", kSerialNoSuchPort, "Unknown serial port name: \"LPT1\""},
                        Case{"COM0", kSerialNoSuchPort, "Unknown serial port name: \"COM0\""},
                        Case{"", kSerialNoSuchPort, "Unknown serial port name: \"\""},
                        Case{nullptr, kSerialWrongParameter, "No port name given"}}) {
    EXPECT_EQ(sendReceive(c.port, -1, 9600, 16, 1000), c.status) << c.text;
    EXPECT_EQ(lastErrorText(), c.text);
  }
  EXPECT_EQ(sendReceive("com1", -1, 9600, 16, 1000), 0);  // names are not case-sensitive
  EXPECT_EQ(lastErrorText(), "");
}

// The port a user picked but that is not ours to use: the library says why and leaves it
// closed, and never touches a lock file it did not write.
TEST_F(SerialLibraryTest, APortThatIsNotOursIsRefusedWithItsReason) {
  namespace fs = std::filesystem;
  const fs::path tree = root->path();
  struct Case {
    std::function<void()> arrange;
    std::string text;
  };
  const std::string lockFile = (tree / "run/lock/LCK..ttyUSB0").string();
  const Case cases[] = {
      {[&] {
         fs::create_directories(tree / "proc");
         hvx::testing::writeWholeFile((tree / "proc/consoles").string(), "ttyUSB0              -W- (EC p a)  188:0\n");
       },
       "COM1 is the system console"},
      {[&] {
         fs::create_directories(tree / "proc/4242/fd");
         fs::create_symlink(plug->portDevice(), tree / "proc/4242/fd/7");
         hvx::testing::writeWholeFile((tree / "proc/4242/comm").string(), "gpsd\n");
       },
       "COM1 is in use by another program (gpsd, process 4242)"},
      {[&] {
         fs::create_directories(tree / "run/lock");
         hvx::testing::writeWholeFile(lockFile, "      4343\n");
       },
       "COM1 is locked by another program (process 4343, lock file /run/lock/LCK..ttyUSB0)"},
  };
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(sendReceive("COM1", -1, 9600, 16, 1000), kSerialNoSuchPort) << c.text;
    EXPECT_EQ(lastErrorText(), c.text);
    fs::remove(tree / "proc/consoles");
    fs::remove_all(tree / "proc/4242");
  }
  EXPECT_EQ(hvx::testing::readWholeFile(lockFile), "      4343\n");
  fs::remove(lockFile);
  // Free again: the test takes its own lock file while it runs and removes it afterwards.
  EXPECT_EQ(sendReceive("COM1", -1, 9600, 16, 1000), 0) << lastErrorText();
  EXPECT_FALSE(fs::exists(lockFile));
}

// The tree's COM1 as the machine has it: a node whose numbers are not those the tree lists for
// ttyUSB0 is some other device, and a terminal another process of the machine holds is that
// program's, though the tree's own /proc shows nobody. Neither is used, and COM1 is free again
// once each is put right.
TEST_F(SerialLibraryTest, APortIsUsedOnlyAsTheDeviceTheTreeListsAndNobodyHolds) {
  const std::string listing = root->path() + "/sys/class/tty/ttyUSB0/dev";
  const std::string terminal = hvx::testing::readWholeFile(listing);
  hvx::testing::writeWholeFile(listing, "188:0\n");
  EXPECT_EQ(sendReceive("COM1", -1, 9600, 16, 1000), kSerialSetupFailed);
  EXPECT_EQ(lastErrorText(), "COM1 (/dev/ttyUSB0) is not the port the system lists under that name");
  hvx::testing::writeWholeFile(listing, terminal);

  // Another program of the machine: a child process that holds the terminal open until it is
  // ended (at the latest when this scope is left).
  struct Holder {
    pid_t pid = -1;
    void end() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    ~Holder() { end(); }
  } holder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  holder.pid = ::fork();
  if (holder.pid == 0) {
    (void)::open(plug->portDevice().c_str(), O_RDWR | O_NOCTTY);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(holder.pid, 0);
  char byte = 0;
  const ssize_t got = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(sendReceive("COM1", -1, 9600, 16, 1000), kSerialNoSuchPort);
  const std::string text = lastErrorText();
  EXPECT_EQ(text.rfind("COM1 is in use by another program (", 0), 0u) << text;
  EXPECT_NE(text.find("process " + std::to_string(holder.pid) + ")"), std::string::npos) << text;
  holder.end();
  EXPECT_EQ(sendReceive("COM1", -1, 9600, 16, 1000), 0) << lastErrorText();
}

// Every way the library can fail gives a text a user can act on: never empty, never a bare
// number.
TEST_F(SerialLibraryTest, EveryFailureHasAText) {
  const struct {
    const char* port;
    int32_t flag, baud, bufferLen, timeOut;
  } failures[] = {
      {"COM9", -1, 9600, 16, 1000}, {"XYZ", -1, 9600, 16, 1000}, {"COM1", 0, 9600, 16, 1000},
      {"COM1", -1, 0, 16, 1000},    {"COM1", -1, 9600, 0, 1000}, {"COM1", -1, 9600, 16, 0},
  };
  for (const auto& f : failures) {
    EXPECT_NE(sendReceive(f.port, f.flag, f.baud, f.bufferLen, f.timeOut), 0);
    const std::string text = lastErrorText();
    EXPECT_GT(text.size(), 12u) << f.port << " " << f.baud;
    EXPECT_NE(text.find_first_not_of("0123456789 -:"), std::string::npos) << text;
  }
}

}  // namespace
