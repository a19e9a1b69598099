#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::platform {

struct SerialPort {
  int32_t number = 0;   // COM1 = 1
  std::string name;     // "COM1"
  std::string device;   // "/dev/ttyS0"
};

// Windows port names for Linux serial devices. "COMn" is /dev/ttyS(n-1) for the on-board
// ports the kernel found (a ttyS whose sysfs type is not 0); USB adapters (ttyUSB*, then
// ttyACM*, each in number order) follow the highest on-board port. A settings table can name
// the device of any COM number; a device it names loses its automatic number. Built from
// /sys/class/tty through a SysRoot: no port is ever opened.
class SerialPortMap {
 public:
  static SerialPortMap build(const SysRoot& root = SysRoot::system(),
                             const std::map<int32_t, std::string>& overrides = {});

  // Ports in COM order.
  const std::vector<SerialPort>& ports() const { return ports_; }
  // "COM3" / "com3" -> "/dev/ttyUSB0"; nullopt for a name that is no port here.
  std::optional<std::string> deviceOf(std::string_view comName) const;
  std::optional<std::string> deviceOf(int32_t number) const;
  // "/dev/ttyUSB0" -> "COM3".
  std::optional<std::string> nameOf(std::string_view device) const;

  // "COM12" -> 12; nullopt when the text is not "COM" and a number from 1.
  static std::optional<int32_t> parseComName(std::string_view comName);

 private:
  std::vector<SerialPort> ports_;
};

}  // namespace hvx::platform
