#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hwdesc/device_records.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// One device of /proc/bus/input/devices with its capability bitmaps.
struct InputDevice {
  std::string name;                  // N: Name="…"
  std::string phys;                  // P: Phys=…
  std::string sysfs;                 // S: Sysfs=… with "/sys" in front
  std::vector<std::string> handlers; // H: Handlers=…
  std::map<std::string, std::vector<uint64_t>> bitmaps;   // "EV", "KEY", "REL": least significant word first

  bool hasBit(const std::string& bitmap, unsigned bit) const;
  // A keyboard: key events with the letter keys. A mouse: any pointing device, relative
  // (X, Y and a left button) or absolute (touchpad, tablet, pen).
  bool isKeyboard() const;
  bool isMouse() const;
  int mouseButtons() const;
  bool hasWheel() const;
  // "/dev/input/event3"; "" when the device has no event handler.
  std::string eventDevice() const;
};

std::vector<InputDevice> readInputDevices(const platform::SysRoot& root);

// Name, maker (of the USB device it belongs to), physical location and driver.
DeviceRecord describeInputDevice(const platform::SysRoot& root, const InputDevice& device);

}  // namespace hvx::hwdesc
