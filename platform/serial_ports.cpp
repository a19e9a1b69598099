/*
 * Maps COM numbers to Linux serial devices using the names listed in /sys/class/tty, read through
 * a SysRoot. build numbers the live ttyS ports as index plus one, puts ttyUSB and then ttyACM
 * adapters after the highest of those, and then applies the overrides. The number-keyed map it
 * fills becomes ports_ in COM order. suffixNumber and numbered pull the numbers off device names,
 * and every lookup is a linear scan of ports_.
 */
#include "platform/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>

namespace hvx::platform {
namespace {

// "ttyUSB12" with prefix "ttyUSB" -> 12.
std::optional<int32_t> suffixNumber(std::string_view name, std::string_view prefix) {
  // The prefix must be followed by digits only: "ttyUSB007" gives 7, while "ttyUSB", "ttyUSB-1",
  // "ttyUSB1a" and a number too large for int32_t give nullopt.
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

std::vector<int32_t> numbered(const std::vector<std::string>& names, std::string_view prefix) {
  std::vector<int32_t> numbers;
  for (const std::string& name : names) {
    if (auto number = suffixNumber(name, prefix)) numbers.push_back(*number);
  }
  // Sorted ascending; two names with the same number ("ttyS1" and "ttyS01") both stay in the list.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

std::optional<int32_t> SerialPortMap::parseComName(std::string_view comName) {
  if (comName.size() < 4) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(comName[i])) != "COM"[i]) return std::nullopt;
  }
  // The prefix passed is the name's own first three letters, so any case matches; then COM0, a
  // leading zero ("COM01") and a sign are refused, while "com3" gives 3.
  auto number = suffixNumber(comName, comName.substr(0, 3));
  if (!number || *number < 1 || comName[3] == '0' || comName[3] == '+') return std::nullopt;
  return number;
}

SerialPortMap SerialPortMap::build(const SysRoot& root, const std::map<int32_t, std::string>& overrides) {
  const std::vector<std::string> ttys = root.list("/sys/class/tty");
  std::map<int32_t, std::string> byNumber;

  // The 8250 driver lists ttyS0..ttyS31 whether or not a UART answers; type 0 means none.
  // Port numbers are worked out in 64 bits: a tree may name ttyS2147483647, whose COM number
  // (and the next one after it) an int32_t cannot hold; such a port gets no number.
  int64_t next = 1;
  // Example: live ttyS0 and ttyS3 give COM1 and COM4 and leave next at 5 for the first adapter; a
  // ttyS whose type cannot be read is skipped like one of type 0.
  for (int32_t index : numbered(ttys, "ttyS")) {
    const std::string folder = "/sys/class/tty/ttyS" + std::to_string(index);
    if (root.readInteger(folder + "/type").value_or(0) == 0) continue;
    const int64_t number = int64_t{index} + 1;
    if (number > INT32_MAX) continue;
    byNumber[static_cast<int32_t>(number)] = "/dev/ttyS" + std::to_string(index);
    next = std::max(next, number + 1);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    for (int32_t index : numbered(ttys, prefix)) {
      if (next > INT32_MAX) break;
      byNumber[static_cast<int32_t>(next++)] = "/dev/" + std::string(prefix) + std::to_string(index);
    }
  }

  // Overrides run in ascending number, and one naming an automatic device moves it:
  // COM5=/dev/ttyUSB0 with {2, "/dev/ttyUSB0"} leaves no COM5 and puts COM2 on that device,
  // replacing whatever COM2 was; numbers below 1 and empty devices are ignored.
  for (const auto& entry : overrides) {
    const int32_t number = entry.first;
    const std::string& device = entry.second;   // a plain reference: lambdas may capture it
    if (number < 1 || device.empty()) continue;
    std::erase_if(byNumber, [&](const auto& other) { return other.second == device; });
    byNumber[number] = device;
  }

  SerialPortMap map;
  for (const auto& [number, device] : byNumber) {
    map.ports_.push_back(SerialPort{number, "COM" + std::to_string(number), device});
  }
  return map;
}

std::optional<std::string> SerialPortMap::deviceOf(int32_t number) const {
  for (const SerialPort& port : ports_) {
    if (port.number == number) return port.device;
  }
  return std::nullopt;
}

std::optional<std::string> SerialPortMap::deviceOf(std::string_view comName) const {
  auto number = parseComName(comName);
  if (!number) return std::nullopt;
  return deviceOf(*number);
}

// An exact text match on the device string; the first port in COM order that matches gives its
// name.
std::optional<std::string> SerialPortMap::nameOf(std::string_view device) const {
  for (const SerialPort& port : ports_) {
    if (port.device == device) return port.name;
  }
  return std::nullopt;
}

}  // namespace hvx::platform
