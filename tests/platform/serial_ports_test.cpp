/*
 * Checks how SerialPortMap turns a tty tree, read through a SysRoot, into COM names and looks
 * those names up. On-board ports are numbered from their device index, USB and ACM adapters follow
 * the highest on-board port, and configured overrides replace automatic numbers. Fixture trees
 * come from the folder named by HVX_TEST_FIXTURES or, when that is unset or empty, from the
 * compiled-in HVX_FIXTURES_DIR.
 */
#include "platform/serial_ports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using hvx::platform::SerialPort;
using hvx::platform::SerialPortMap;
using hvx::platform::SysRoot;

namespace {

std::string fixture(const std::string& machine) {
  const char* base = std::getenv("HVX_TEST_FIXTURES");
  return std::string(base != nullptr && *base != '\0' ? base : HVX_FIXTURES_DIR) + "/platform/" + machine;
}

// Also checks that each port's name agrees with its number, so the returned lines need only be
// compared for name and device.
std::vector<std::string> describe(const SerialPortMap& map) {
  std::vector<std::string> lines;
  for (const SerialPort& port : map.ports()) {
    EXPECT_EQ(port.name, "COM" + std::to_string(port.number));
    lines.push_back(port.name + "=" + port.device);
  }
  return lines;
}

// The 8250 driver's placeholders (type 0) are no ports; the console and virtual terminals
// never are; USB adapters follow the highest on-board port.
TEST(SerialPortMap, OnBoardPortsThenUsbAdaptersInNumberOrder) {
  const SerialPortMap desktop = SerialPortMap::build(SysRoot(fixture("serial-desktop")));
  EXPECT_EQ(describe(desktop), (std::vector<std::string>{"COM1=/dev/ttyS0", "COM2=/dev/ttyS1", "COM3=/dev/ttyUSB0",
                                                         "COM4=/dev/ttyUSB1", "COM5=/dev/ttyACM0"}));
  // Only the second on-board port answers: COM1 stays unassigned.
  const SerialPortMap laptop = SerialPortMap::build(SysRoot(fixture("serial-laptop")));
  EXPECT_EQ(describe(laptop), (std::vector<std::string>{"COM2=/dev/ttyS1", "COM3=/dev/ttyACM0"}));
  EXPECT_FALSE(laptop.deviceOf("COM1"));

  // A root that does not exist yields an empty map rather than an error.
  EXPECT_TRUE(SerialPortMap::build(SysRoot(fixture("no-such-machine"))).ports().empty());
}

// Numbers a tree may hold but a COM number cannot: the port is left out, nothing wraps round.
TEST(SerialPortMap, HostilePortNumbersAreLeftOut) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hvx-serial-hostile-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // ttyS0 becomes COM1, so ttyS2147483646 becomes COM2147483647, the largest int32. ttyS2147483647
  // would need one more and is dropped, and the USB adapter, numbered after it, is dropped too.
  for (const char* tty : {"ttyS2147483647", "ttyS2147483646", "ttyS0", "ttyUSB2147483647"}) {
    fs::create_directories(dir / "sys/class/tty" / tty);
    std::ofstream(dir / "sys/class/tty" / tty / "type") << "4\n";
  }
  const SerialPortMap map = SerialPortMap::build(SysRoot(dir.string()));
  EXPECT_EQ(describe(map), (std::vector<std::string>{"COM1=/dev/ttyS0", "COM2147483647=/dev/ttyS2147483646"}));
  fs::remove_all(dir);
}

TEST(SerialPortMap, OverridesReplaceTheAutomaticNumbers) {
  // Overrides win: ttyUSB1 moves to COM1 and ttyS1 to COM7, which leaves COM2 and COM4 empty and
  // ttyS0 without a name. COM0 and the empty device are ignored, while /dev/pts/4 is taken even
  // though no tree lists it.
  const SerialPortMap map = SerialPortMap::build(
      SysRoot(fixture("serial-desktop")),
      {{1, "/dev/ttyUSB1"}, {7, "/dev/ttyS1"}, {9, "/dev/pts/4"}, {0, "/dev/ttyS9"}, {8, ""}});
  EXPECT_EQ(describe(map), (std::vector<std::string>{"COM1=/dev/ttyUSB1", "COM3=/dev/ttyUSB0", "COM5=/dev/ttyACM0",
                                                     "COM7=/dev/ttyS1", "COM9=/dev/pts/4"}));
  EXPECT_EQ(map.nameOf("/dev/ttyS1").value_or(""), "COM7");
  EXPECT_FALSE(map.nameOf("/dev/ttyS0"));
}

TEST(SerialPortMap, LooksUpComNames) {
  const SerialPortMap map = SerialPortMap::build(SysRoot(fixture("serial-desktop")));
  EXPECT_EQ(map.deviceOf("COM3").value_or(""), "/dev/ttyUSB0");
  EXPECT_EQ(map.deviceOf("com1").value_or(""), "/dev/ttyS0");
  EXPECT_EQ(map.deviceOf(5).value_or(""), "/dev/ttyACM0");
  EXPECT_FALSE(map.deviceOf("COM6"));

  const struct {
    const char* text;
    std::optional<int32_t> number;
  } cases[] = {{"COM1", 1},   {"Com12", 12}, {"COM0", {}},  {"COM", {}},   {"COM01", {}}, {"COM-1", {}},
               {"COM+1", {}}, {"COM1x", {}}, {"LPT1", {}},  {"", {}},      {" COM1", {}}, {"COM99999999999", {}}};
  // Accepted: the prefix in any case, then a positive number with no sign, leading zero, spaces or
  // trailing text, that fits the range. COM0 and an overflowing number are rejected.
  for (const auto& c : cases) EXPECT_EQ(SerialPortMap::parseComName(c.text), c.number) << c.text;
}

}  // namespace
