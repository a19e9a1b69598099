// libHalvexSerial.so as the serial tester binds it, with COM1 a loopback plug on a
// pseudo-terminal, found through a fixture system tree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "outside/serial/halvex_serial.h"
#include "tests/outside/drive_fixture.h"
#include "tests/outside/pty_loopback.h"

namespace {

// The library reads the system tree's location once, at its first use, and stays loaded: one
// plug and one fixture tree serve every test of the process.
class SerialLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    plug = new hvx::testing::PtyLoopback;
    root = new hvx::testing::TempDir;
    fs::copy(fs::path(hvx::testing::fixturesDir()) / "outside" / "serial", root->path(), fs::copy_options::recursive);
    fs::create_directories(root->path() + "/dev");
    fs::create_symlink(plug->portDevice(), root->path() + "/dev/ttyUSB0");
    ::setenv("HVX_SYSROOT", root->path().c_str(), 1);
    handle = ::dlopen((hvx::testing::binDir() + "/libHalvexSerial.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  static void TearDownTestSuite() {
    delete root;
    delete plug;
    root = nullptr;
    plug = nullptr;
  }

  void SetUp() override {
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

}  // namespace
