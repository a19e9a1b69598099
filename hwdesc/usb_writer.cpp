// USBDEVICES: the USB devices (not their interfaces), root hubs included.
#include <algorithm>
#include <map>

#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "hwdesc/id_lists.h"

namespace hvx::hwdesc {
namespace {

// Base class codes that USB devices and interfaces report.
std::string usbClassName(uint32_t code) {
  // Any code not listed, 0 included, yields an empty name.
  static const std::map<uint32_t, const char*> names = {
      {0x01, "Audio"}, {0x02, "Communications"}, {0x03, "Human Interface Device"}, {0x05, "Physical"},
      {0x06, "Image"}, {0x07, "Printer"}, {0x08, "Mass Storage"}, {0x09, "Hub"}, {0x0A, "CDC Data"},
      {0x0B, "Smart Card"}, {0x0D, "Content Security"}, {0x0E, "Video"}, {0x0F, "Personal Healthcare"},
      {0x10, "Audio/Video"}, {0x11, "Billboard"}, {0xDC, "Diagnostic"}, {0xE0, "Wireless"},
      {0xEF, "Miscellaneous"}, {0xFE, "Application Specific"}, {0xFF, "Vendor Specific"},
  };
  const auto it = names.find(code);
  return it == names.end() ? std::string() : it->second;
}

// The bus and device numbers serve only for ordering; one that cannot be read counts as 0.
struct UsbDevice {
  std::string name;
  long long bus = 0;
  long long number = 0;
};

}  // namespace

void writeUsbDevices(const Description& description, int32_t index, const Machine& machine) {
  const platform::SysRoot& root = machine.root;
  std::vector<UsbDevice> devices;
  for (const std::string& name : root.list("/sys/bus/usb/devices")) {
    // Interface entries carry a colon (as in "1-1:1.0"), so only devices remain, root hubs such as
    // "usb1" among them.
    if (name.find(':') != std::string::npos) continue;   // an interface
    const std::string path = "/sys/bus/usb/devices/" + name;
    devices.push_back({name, root.readInteger(path + "/busnum").value_or(0), root.readInteger(path + "/devnum").value_or(0)});
  }
  // Ordering by bus, then device number, keeps the item order independent of the directory
  // listing; the name breaks ties when both numbers defaulted to 0.
  std::sort(devices.begin(), devices.end(),
            [](const UsbDevice& a, const UsbDevice& b) { return std::tie(a.bus, a.number, a.name) < std::tie(b.bus, b.number, b.name); });

  ItemClass usb(description, "USBDEVICES", index);
  int32_t count = 0;
  for (const UsbDevice& device : devices) {
    // The count advances before the nullptr check, so a skipped item still uses up its number and
    // is included in USBDEVICESNO.
    xmlNode* item = usb.beginItem("USBDEVICE", ++count);
    if (item == nullptr) continue;
    const std::string path = "/sys/bus/usb/devices/" + device.name;
    const auto vendor = readHex(root, path + "/idVendor");
    const auto product = readHex(root, path + "/idProduct");
    // The device's own strings first, the id list's names where it has none.
    std::string text = root.readLine(path + "/product").value_or("");
    // The id list needs both ids; USB vendor and product ids are 16-bit, hence the mask.
    if (text.empty() && vendor && product) {
      text = idListProduct(root, IdList::Usb, static_cast<uint16_t>(*vendor & 0xFFFF), static_cast<uint16_t>(*product & 0xFFFF));
    }
    addIfPresent(item, "DESCRIPTION", text);
    std::string maker = root.readLine(path + "/manufacturer").value_or("");
    if (maker.empty() && vendor) maker = idListVendor(root, IdList::Usb, static_cast<uint16_t>(*vendor & 0xFFFF));
    addIfPresent(item, "MANUFACTURER", maker);
    // Class 0 means "see the interfaces": the first interface's class stands for the device.
    auto code = readHex(root, path + "/bDeviceClass");
    // The first interface is "<name>:1.0", for device "1-2" read at
    // /sys/bus/usb/devices/1-2/1-2:1.0/bInterfaceClass; if that read fails, no CLASS is written.
    if (code && *code == 0) code = readHex(root, path + "/" + device.name + ":1.0/bInterfaceClass");
    if (code) addIfPresent(item, "CLASS", usbClassName(*code));
  }
  usb.finish("USBDEVICESNO", count);
}

}  // namespace hvx::hwdesc
