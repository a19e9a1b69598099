// KEYBOARDS and MICE: input devices by their capabilities, then the settings the kernel
// reports for them. Code pages, the pointer speed, the double-click time and the primary
// button belong to the desktop session, not the kernel, and are left out.
#include <algorithm>
#include <cmath>
#include <map>

#include "hwdesc/class_writers.h"
#include "hwdesc/input_devices.h"

namespace hvx::hwdesc {
namespace {

// The delay setting counts quarter seconds from 250 ms (0) to 1 s (3).
int repeatDelaySetting(int delayMillis) { return std::clamp(static_cast<int>(std::lround(delayMillis / 250.0)) - 1, 0, 3); }

// The speed setting runs from about 2.5 (0) to 30 (31) characters per second.
int repeatRateSetting(int periodMillis) {
  if (periodMillis <= 0) return 31;
  const double perSecond = 1000.0 / periodMillis;
  return std::clamp(static_cast<int>(std::lround((perSecond - 2.5) * 31.0 / 27.5)), 0, 31);
}

// The keyboard layout identifier of an XKB layout name.
std::string layoutId(const std::string& xkb) {
  static const std::map<std::string, const char*> ids = {
      {"us", "00000409"}, {"gb", "00000809"}, {"de", "00000407"}, {"fr", "0000040C"}, {"es", "0000040A"},
      {"it", "00000410"}, {"pt", "00000816"}, {"br", "00000416"}, {"nl", "00000413"}, {"be", "0000080C"},
      {"ch", "00000807"}, {"at", "00000C07"}, {"se", "0000041D"}, {"no", "00000414"}, {"dk", "00000406"},
      {"fi", "0000040B"}, {"pl", "00000415"}, {"cz", "00000405"}, {"sk", "0000041B"}, {"hu", "0000040E"},
      {"ru", "00000419"}, {"ua", "00000422"}, {"gr", "00000408"}, {"tr", "0000041F"}, {"jp", "00000411"},
      {"kr", "00000412"}, {"ca", "00001009"}, {"latam", "0000080A"}, {"ie", "00001809"}, {"ro", "00000418"},
  };
  const auto it = ids.find(xkb);
  return it == ids.end() ? std::string() : it->second;
}

// The first layout of XKBLAYOUT in /etc/default/keyboard.
std::string systemLayout(const platform::SysRoot& root) {
  const auto text = root.readFile("/etc/default/keyboard", 64 * 1024);
  if (!text) return {};
  const size_t key = text->find("XKBLAYOUT=");
  if (key == std::string::npos || (key > 0 && (*text)[key - 1] != '\n')) return {};
  std::string value = text->substr(key + 10, text->find('\n', key) - key - 10);
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  return value.substr(0, value.find(','));
}

}  // namespace

void writeKeyboards(const Description& description, int32_t index, const Machine& machine) {
  ItemClass keyboards(description, "KEYBOARDS", index);
  int32_t count = 0;
  std::optional<std::pair<int, int>> repeat;
  for (const InputDevice& device : readInputDevices(machine.root)) {
    if (!device.isKeyboard()) continue;
    if (!repeat && !device.eventDevice().empty()) repeat = machine.devices.keyRepeat(device.eventDevice());
    if (xmlNode* item = keyboards.beginItem("KEYBOARD", ++count)) writeDeviceChildren(item, describeInputDevice(machine.root, device));
  }
  xmlNode* attached = keyboards.finish("KEYBOARDSNO", count);
  if (attached == nullptr) return;
  if (repeat) {
    addSignedNumber(attached, "REPEATDELAY", repeatDelaySetting(repeat->first));
    addSignedNumber(attached, "REPEATRATE", repeatRateSetting(repeat->second));
  }
  addIfPresent(attached, "LAYOUT", layoutId(systemLayout(machine.root)));
}

void writeMice(const Description& description, int32_t index, const Machine& machine) {
  ItemClass mice(description, "MICE", index);
  int32_t count = 0;
  int buttons = 0;
  bool wheel = false;
  for (const InputDevice& device : readInputDevices(machine.root)) {
    if (!device.isMouse()) continue;
    buttons = std::max(buttons, device.mouseButtons());
    wheel = wheel || device.hasWheel();
    if (xmlNode* item = mice.beginItem("MOUSE", ++count)) writeDeviceChildren(item, describeInputDevice(machine.root, device));
  }
  xmlNode* attached = mice.finish("MICENO", count);
  if (attached == nullptr) return;
  addSignedNumber(attached, "BUTTONSNO", buttons);
  addYesNo(attached, "WHEEL", wheel);
}

}  // namespace hvx::hwdesc
