#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hwdesc/device_records.h"
#include "platform/sysroot.h"

namespace hvx::hwdesc {

// A PCI function the kernel found.
struct PciFunction {
  std::string address;        // "0000:01:00.0"
  uint16_t vendor = 0;
  uint16_t device = 0;
  uint16_t subsystemVendor = 0;
  uint16_t subsystemDevice = 0;
  bool hasSubsystem = false;
  uint32_t classCode = 0;     // 0xBBSSPP
  std::optional<uint8_t> revision;
  DeviceRecord record;
};

// The functions of /sys/bus/pci/devices, in address order. Where sysfs has no PCI bus
// (older kernels, some containers), /proc/bus/pci/devices and the configuration headers
// under /proc/bus/pci stand in.
std::vector<PciFunction> listPciFunctions(const platform::SysRoot& root);
// One function from its sysfs folder ("/sys/devices/pci0000:00/0000:00:02.0").
std::optional<PciFunction> readPciFunction(const platform::SysRoot& root, const std::string& address,
                                           const std::string& folder);

// "VGA compatible controller", "Display controller"; "" for codes without a name.
std::string pciClassName(uint32_t classCode);
// "PCI bus 1, device 0, function 0" from "0000:01:00.0"; "" when malformed.
std::string pciLocation(std::string_view address);

}  // namespace hvx::hwdesc
