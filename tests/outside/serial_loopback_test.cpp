// The loopback test on a pseudo-terminal pair standing in for a port with a loopback plug.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>

#include "outside/serial/loopback_test.h"
#include "outside/serial/serial_failure.h"
#include "outside/serial/serial_line.h"
#include "tests/outside/drive_fixture.h"
#include "tests/outside/pty_loopback.h"
#include "tests/support/held_terminal.h"
#include "tests/support/pts_in_tree.h"

namespace hvx::serial {
namespace {

using hvx::testing::PtyLoopback;
using ::testing::MatchesRegex;

// The rates the serial tester runs by default.
constexpr int32_t kEngineRates[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                                    14400, 19200, 28800, 38400, 56000, 57600, 115200};

LoopbackRequest request(const std::string& device, int32_t baud, int32_t bufferLen = 16, int32_t timeOutMs = 2000) {
  return LoopbackRequest{"COM1", device, kDefaultFraming, baud, bufferLen, timeOutMs};
}

// The status and text of a failed exchange; kSerialPassed and "" when it passed.
std::pair<HvxSerialStatus, std::string> outcome(const LoopbackRequest& r) {
  try {
    runLoopback(r);
  } catch (const SerialFailure& failure) {
    return {failure.status(), failure.what()};
  }
  return {kSerialPassed, ""};
}

TEST(SerialLoopback, EveryRatePassesThroughTheLoopbackPlug) {
  PtyLoopback plug;
  for (int32_t rate : kEngineRates) EXPECT_EQ(outcome(request(plug.portDevice(), rate)).second, "") << rate;
  // A buffer far larger than the terminal's queues: sending and receiving go together.
  EXPECT_EQ(outcome(request(plug.portDevice(), 115200, kMaxBufferLen)).second, "");
  // The longest time-out does not wrap round into the past.
  EXPECT_EQ(outcome(request(plug.portDevice(), 9600, 16, std::numeric_limits<int32_t>::max())).second, "");
}

TEST(SerialLoopback, RatesWithoutAPosixConstantUseTheKernelCustomRate) {
  PtyLoopback plug;
  {
    SerialLine line(plug.portDevice(), "COM1");
    line.configure(14400);
    auto settings = platform::KernelLineSettings::read(line.fd());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->usesCustomRate());
    EXPECT_EQ(settings->outputRate(), 14400u);
    EXPECT_EQ(settings->inputRate(), 14400u);

    line.configure(9600);
    termios standard{};
    ASSERT_EQ(::tcgetattr(line.fd(), &standard), 0);
    EXPECT_EQ(::cfgetospeed(&standard), speed_t{B9600});
    EXPECT_EQ(standard.c_lflag & (ICANON | ECHO), 0u);  // raw
    EXPECT_EQ(standard.c_cflag & CSIZE, tcflag_t{CS8});
  }
  // Closing the port puts its previous settings back.
  termios after{};
  ASSERT_EQ(::tcgetattr(plug.portFd(), &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
}

TEST(SerialLoopback, ACorruptingPlugIsADataMismatch) {
  PtyLoopback plug(PtyLoopback::Mode::kCorrupt);
  const auto [status, text] = outcome(request(plug.portDevice(), 9600));
  EXPECT_EQ(status, kSerialDataMismatch);
  EXPECT_THAT(text, MatchesRegex("Data received on COM1 at 9600 baud differs from the data sent at byte [0-9]+ "
                                 "\\(sent 0x[0-9A-F]{2}, received 0x[0-9A-F]{2}\\)"));
}

TEST(SerialLoopback, ASilentPlugTimesOutAfterTheTimeOut) {
  PtyLoopback plug(PtyLoopback::Mode::kSilent);
  const auto start = std::chrono::steady_clock::now();
  const auto [status, text] = outcome(request(plug.portDevice(), 9600, 16, 200));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, kSerialTimeout);
  EXPECT_EQ(text, "Timed out on COM1 at 9600 baud: 0 of 16 bytes came back within 200 ms (is the loopback plug fitted?)");
  EXPECT_GE(elapsed, std::chrono::milliseconds(200));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST(SerialLoopback, WrongNumbersAreRefusedBeforeThePortIsOpened) {
  struct Case {
    LoopbackRequest request;
    const char* text;
  };
  const std::string nowhere = "/nonexistent/port";
  const Case cases[] = {
      {{"COM1", nowhere, 0, 9600, 16, 1000}, "Unsupported line settings flag: 0"},
      {{"COM1", nowhere, -1, 0, 16, 1000}, "Wrong baud rate: 0"},
      {{"COM1", nowhere, -1, -9600, 16, 1000}, "Wrong baud rate: -9600"},
      {{"COM1", nowhere, -1, 9600, 0, 1000}, "Wrong buffer length: 0 bytes (1 to 65536)"},
      {{"COM1", nowhere, -1, 9600, 65537, 1000}, "Wrong buffer length: 65537 bytes (1 to 65536)"},
      {{"COM1", nowhere, -1, 9600, 16, 0}, "Wrong time-out: 0 ms"},
      {{"COM1", nowhere, -1, 9600, 16, -1000}, "Wrong time-out: -1000 ms"},
  };
  for (const Case& c : cases) {
    const auto [status, text] = outcome(c.request);
    EXPECT_EQ(status, kSerialWrongParameter) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

TEST(SerialLoopback, OnlyTerminalsThatAreNoConsoleAreOpened) {
  hvx::testing::TempDir folder;
  const std::string file = folder.path() + "/ttyS0";
  hvx::testing::writeWholeFile(file, "keep");
  EXPECT_EQ(outcome(request(file, 9600)), std::make_pair(kSerialSetupFailed, "COM1 (" + file + ") is not a serial port"));
  EXPECT_EQ(hvx::testing::readWholeFile(file), "keep");
  EXPECT_EQ(outcome(request(folder.path() + "/ttyS9", 9600)),
            std::make_pair(kSerialNoSuchPort, "COM1 (" + folder.path() +
                                                  "/ttyS9) is missing: no device answers at this port (No such file or directory)"));
  // /dev/tty stands for the caller's own terminal: a console whatever it is.
  EXPECT_EQ(outcome(request("/dev/tty", 9600)), std::make_pair(kSerialNoSuchPort, std::string("COM1 is the system console")));

  struct Case {
    unsigned major, minor;
    bool console;
  };
  for (const Case& c : {Case{5, 1, true}, Case{5, 0, true}, Case{4, 0, true}, Case{4, 63, true},
                        Case{4, 64, false}, Case{188, 0, false}, Case{136, 3, false}}) {
    EXPECT_EQ(platform::isConsoleDevice(::makedev(c.major, c.minor)), c.console) << c.major << ":" << c.minor;
  }
}

// The port is found in the system tree and only there: a tree's link to a terminal of the
// machine (here the plug's) leads to nothing, and a FIFO is no port; neither waits.
TEST(SerialLoopback, APortIsOpenedOnlyInsideTheSystemTree) {
  namespace fs = std::filesystem;
  PtyLoopback plug;
  hvx::testing::TempDir tree;
  fs::create_directories(tree.path() + "/dev");
  fs::create_symlink(plug.portDevice(), tree.path() + "/dev/ttyUSB0");
  ASSERT_EQ(::mkfifo((tree.path() + "/dev/ttyUSB1").c_str(), 0600), 0);
  const platform::SysRoot root(tree.path());
  const auto opened = [&](const std::string& device) -> std::pair<HvxSerialStatus, std::string> {
    try {
      SerialLine line(device, "COM1", nullptr, root);
    } catch (const SerialFailure& failure) {
      return {failure.status(), failure.what()};
    }
    return {kSerialPassed, ""};
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(opened("/dev/ttyUSB0"),
            std::make_pair(kSerialNoSuchPort,
                           std::string("COM1 (/dev/ttyUSB0) is missing: no device answers at this port (No such file or directory)")));
  EXPECT_EQ(opened("/dev/ttyUSB1"), std::make_pair(kSerialSetupFailed, std::string("COM1 (/dev/ttyUSB1) is not a serial port")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The same terminal through the live system is a port.
  EXPECT_EQ(opened(plug.portDevice()).first, kSerialNoSuchPort) << "a fixture tree does not reach the live system";
  EXPECT_EQ(outcome(request(plug.portDevice(), 9600)).second, "");
}

// A port swapped under its name after it was claimed: the tree's COM1 led to a free terminal
// with a loopback plug when it was claimed, and leads to a terminal another process holds when
// the test opens it. Not one byte reaches the held terminal, and the user reads why.
TEST(SerialLoopback, APortSwappedForAHeldTerminalAfterItsClaimGetsNoByte) {
  namespace fs = std::filesystem;
  hvx::testing::TempDir tree;
  // Before any thread starts: the tree shows the machine's terminals in a namespace of its own.
  testsupport::PtsInTree pts(tree.path());
  if (!pts.available()) GTEST_SKIP() << pts.reason();
  PtyLoopback plug;
  testsupport::HeldTerminal held(testsupport::HeldTerminal::How::kOpen);
  ASSERT_GT(held.child(), 0);
  const auto leadTo = [&](const std::string& terminal) {
    fs::remove(tree.path() + "/dev/ttyUSB0");
    fs::create_symlink(terminal, tree.path() + "/dev/ttyUSB0");
  };
  fs::create_directories(tree.path() + "/dev");
  leadTo(plug.portDevice());
  const platform::SysRoot root(tree.path());
  std::string refusal;
  const auto claim = platform::PortClaim::take(root, "/dev/ttyUSB0", "COM1", refusal);
  ASSERT_TRUE(claim) << refusal;
  // A generous time-out: the plug answers within it however busy the machine.
  LoopbackRequest swapped = request("/dev/ttyUSB0", 9600, 16, 10000);
  swapped.claim = &*claim;
  swapped.root = &root;
  // The control: through the free terminal the test passes.
  EXPECT_EQ(outcome(swapped), std::make_pair(kSerialPassed, std::string()));
  leadTo(held.device());
  const auto [status, text] = outcome(swapped);
  EXPECT_EQ(status, kSerialNoSuchPort);
  EXPECT_THAT(text, ::testing::StartsWith("COM1 is in use by another program ("));
  EXPECT_EQ(held.received(), "") << "bytes were sent to the terminal another process holds";
}

// What a user reads when a port cannot be opened: the cause in words, then the system's text.
TEST(SerialLoopback, OpenFailuresNameTheirCause) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {EACCES, "COM3 (/dev/ttyS2) cannot be opened: this user may not use it (serial ports are usually open to the "
               "\"dialout\" group) (Permission denied)"},
      {EBUSY, "COM3 (/dev/ttyS2) is busy: another program is using it (Device or resource busy)"},
      {ENOENT, "COM3 (/dev/ttyS2) is missing: no device answers at this port (No such file or directory)"},
      {ENXIO, "COM3 (/dev/ttyS2) is missing: no device answers at this port (No such device or address)"},
      {EIO, "COM3 (/dev/ttyS2) cannot be opened: the device does not respond (Input/output error)"},
      {EMFILE, "COM3 (/dev/ttyS2) cannot be opened (Too many open files)"},
  };
  for (const auto& c : cases) EXPECT_EQ(openFailureText("COM3", "/dev/ttyS2", c.error), c.text);
}

}  // namespace
}  // namespace hvx::serial
