#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hwdesc/description.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// The driver bound to a device: its name and version (the module's own version, else the
// release of the kernel it was built with).
struct DriverRecord {
  std::string name;      // "snd_hda_intel"
  std::string version;   // "535.154.05", "6.1.0-18-amd64"
};

// What the description classes say of one device, from sysfs, the udev database and the
// PCI and USB id lists.
struct DeviceRecord {
  std::string path;           // its sysfs folder, "/sys/bus/pci/devices/0000:01:00.0"
  std::string name;           // the product's own name; "" when unknown
  std::string description;    // what kind of device it is, the name's fallback
  std::string manufacturer;
  std::string location;       // "PCI bus 1, device 0, function 0"
  std::optional<DriverRecord> driver;
};

// NAME, MANUFACTURER, LOCATION and DRIVERINFO, in that order, each when known (the item's
// ID comes first, from ItemClass).
void writeDeviceChildren(xmlNode* item, const DeviceRecord& device);
// DRIVERINFO with DESCRIPTION (the driver) and VERSION; nothing when no driver is bound.
void writeDriverInfo(xmlNode* item, const std::optional<DriverRecord>& driver);

// A file holding one hexadecimal number, with or without "0x" ("046d", "0x8086").
std::optional<uint32_t> readHex(const platform::SysRoot& root, const std::string& path);

std::optional<DriverRecord> readDriver(const platform::SysRoot& root, const std::string& devicePath);

// The udev database record of a device ("+pci:0000:00:02.0", "c189:1"): its E: properties.
std::map<std::string, std::string> udevRecord(const platform::SysRoot& root, const std::string& id);

// What is known of the device in a sysfs folder: a PCI function, a USB device or
// interface (described by its device), else only its driver.
DeviceRecord describeDevice(const platform::SysRoot& root, const std::string& path);

// The nearest folder at or above a sysfs device folder that holds the given file.
std::optional<std::string> ancestorWith(const platform::SysRoot& root, std::string path, const std::string& file);
// The sysfs device folder a link such as /sys/class/sound/card0/device resolves to,
// spelled from the root ("/sys/devices/pci0000:00/0000:00:1f.3"); nullopt when no link.
std::optional<std::string> resolveLink(const platform::SysRoot& root, const std::string& link);

}  // namespace hvx::hwdesc
