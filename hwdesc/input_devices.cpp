/*
 * Parses the kernel's list of input devices into one record per device and classifies each record
 * by its capability bitmaps. readInputDevices splits the text into blank-line-separated blocks and
 * fills the name, location, sysfs path, handlers and the hex bitmaps of the B: lines. The
 * classification methods then test single bits through hasBit. describeInputDevice turns a record
 * into a DeviceRecord, taking the maker and the driver from sysfs ancestors of its path.
 */
#include "hwdesc/input_devices.h"

#include <charconv>
#include <string_view>

namespace hvx::hwdesc {
namespace {

// Event types and codes of the kernel's input interface.
constexpr unsigned kEvKey = 1, kEvRel = 2, kEvAbs = 3;
constexpr unsigned kKeyQ = 16, kKeyA = 30, kKeyZ = 44, kKeySpace = 57;
constexpr unsigned kRelX = 0, kRelY = 1, kRelWheel = 8;
constexpr unsigned kAbsX = 0, kAbsY = 1;
constexpr unsigned kBtnLeft = 0x110, kBtnTask = 0x117;
constexpr unsigned kBtnJoystickFirst = 0x120, kBtnGamepadLast = 0x13F;   // joysticks and game pads
constexpr unsigned kBtnToolPen = 0x140, kBtnToolFinger = 0x145, kBtnStylus = 0x14B;

// The kernel prints a bitmap as hex words with the most significant first, so the words are
// reversed to put bits 0-63 at index 0. A malformed word gives an empty bitmap, so every bit of it
// then reads as unset.
std::vector<uint64_t> parseBitmap(std::string_view text) {
  std::vector<uint64_t> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i == start) break;
    uint64_t word = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, word, 16);
    if (ec != std::errc() || end != text.data() + i) return {};
    words.push_back(word);
  }
  return {words.rbegin(), words.rend()};
}

// Strips one pair of surrounding double quotes, as around the N: line's name; any other text is
// returned unchanged.
std::string_view unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// Bit n lives in word n / 64 at position n % 64: the left button, 0x110 = 272, is bit 16 of word
// 4. A missing bitmap or a word beyond the parsed ones reads as false.
bool InputDevice::hasBit(const std::string& bitmap, unsigned bit) const {
  const auto it = bitmaps.find(bitmap);
  if (it == bitmaps.end() || bit / 64 >= it->second.size()) return false;
  return ((it->second[bit / 64] >> (bit % 64)) & 1u) != 0;
}

bool InputDevice::isKeyboard() const {
  return hasBit("EV", kEvKey) && hasBit("KEY", kKeyQ) && hasBit("KEY", kKeyA) && hasBit("KEY", kKeyZ) &&
         hasBit("KEY", kKeySpace);
}

bool InputDevice::isMouse() const {
  if (hasBit("EV", kEvRel) && hasBit("REL", kRelX) && hasBit("REL", kRelY) && hasBit("KEY", kBtnLeft)) return true;
  // Absolute pointers: touchpads (a finger tool), pens and tablets (a pen tool or stylus
  // button), and the USB tablets of virtual machines (a left button). Joysticks also report
  // absolute axes and are left to their own class; touch screens have none of these keys.
  if (!hasBit("EV", kEvAbs) || !hasBit("ABS", kAbsX) || !hasBit("ABS", kAbsY)) return false;
  for (unsigned bit = kBtnJoystickFirst; bit <= kBtnGamepadLast; ++bit) {
    if (hasBit("KEY", bit)) return false;
  }
  return hasBit("KEY", kBtnLeft) || hasBit("KEY", kBtnToolFinger) || hasBit("KEY", kBtnToolPen) || hasBit("KEY", kBtnStylus);
}

int InputDevice::mouseButtons() const {
  int buttons = 0;
  // Counts the eight codes from the left button through the task button, so the result runs from 0
  // to 8.
  for (unsigned bit = kBtnLeft; bit <= kBtnTask; ++bit) buttons += hasBit("KEY", bit) ? 1 : 0;
  return buttons;
}

bool InputDevice::hasWheel() const { return hasBit("REL", kRelWheel); }

std::string InputDevice::eventDevice() const {
  for (const std::string& handler : handlers) {
    // rfind at position 0 is a prefix test; the length check rejects a bare "event" with no number
    // after it.
    if (handler.rfind("event", 0) == 0 && handler.size() > 5) return "/dev/input/" + handler;
  }
  return {};
}

std::vector<InputDevice> readInputDevices(const platform::SysRoot& root) {
  std::vector<InputDevice> devices;
  const auto text = root.readFile("/proc/bus/input/devices", 1u << 20);
  if (!text) return devices;
  InputDevice current;
  bool open = false;
  size_t at = 0;
  // The `<=` lets the last pass see the empty line after a final newline, which closes the last
  // open block before the break.
  while (at <= text->size()) {
    // A line with no newline after it runs to the end of the text.
    const size_t end = std::min(text->find('\n', at), text->size());
    const std::string_view line(text->data() + at, end - at);
    at = end + 1;
    if (line.empty()) {
      if (open) devices.push_back(std::move(current));
      current = InputDevice{};
      open = false;
      if (end == text->size()) break;
      continue;
    }
    // Record lines read "X: Key=value"; shorter lines or ones without a colon in the second place
    // are ignored, and any accepted line opens a record.
    if (line.size() < 3 || line[1] != ':') continue;
    open = true;
    const std::string_view rest = line.substr(3);
    const size_t equals = rest.find('=');
    const std::string_view key = rest.substr(0, equals);
    // A line with no '=' keeps the whole rest as its key and gets an empty value.
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : rest.substr(equals + 1);
    switch (line[0]) {
      case 'N': current.name = std::string(unquote(value)); break;
      case 'P': current.phys = std::string(value); break;
      case 'S': current.sysfs = "/sys" + std::string(value); break;
      case 'H': {
        size_t i = 0;
        while (i < value.size()) {
          const size_t space = std::min(value.find(' ', i), value.size());
          // Consecutive spaces would give empty pieces, which are skipped.
          if (space > i) current.handlers.emplace_back(value.substr(i, space - i));
          i = space + 1;
        }
        break;
      }
      // The key names the bitmap, as "EV" in "B: EV=…"; a repeated name replaces the earlier
      // bitmap.
      case 'B': current.bitmaps[std::string(key)] = parseBitmap(value); break;
      default: break;
    }
  }
  return devices;
}

DeviceRecord describeInputDevice(const platform::SysRoot& root, const InputDevice& device) {
  DeviceRecord record;
  record.path = device.sysfs;
  if (!device.sysfs.empty()) {
    // The maker of the USB device the input device belongs to; a device on another bus (a
    // touchpad on I2C, a PS/2 keyboard) names no maker, and its bus controller's is not its own.
    if (const auto usb = ancestorWith(root, device.sysfs, "idVendor")) record.manufacturer = describeDevice(root, *usb).manufacturer;
    if (const auto driven = ancestorWith(root, device.sysfs, "driver")) record.driver = readDriver(root, *driven);
  }
  record.name = device.name;
  record.location = device.phys;
  return record;
}

}  // namespace hvx::hwdesc
