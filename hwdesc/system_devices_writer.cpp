// SYSTEMDEVICES: the board's own devices that firmware lists (ACPI and PnP ids), then the
// PCI bridges.
#include <algorithm>
#include <map>

#include "hwdesc/block_devices.h"
#include "hwdesc/class_writers.h"
#include "hwdesc/device_records.h"
#include "hwdesc/pci_functions.h"

namespace hvx::hwdesc {
namespace {

// PCI base class for bridges, found in the top byte of the 24-bit class code.
constexpr uint32_t kBridgeClass = 0x06;

// The ids that name system devices, with their descriptions. Ids of devices that belong to
// other classes (keyboards, mice, ports, batteries' own class) are not listed here.
const std::map<std::string, const char*, std::less<>>& systemDeviceNames() {
  // The table is built once, on the first call, and shared by every later call.
  static const std::map<std::string, const char*, std::less<>> names = {
      {"ACPI0003", "AC adapter"},
      {"ACPI0007", "Processor"},
      {"ACPI000E", "Time and alarm device"},
      {"ACPI0010", "Processor aggregator"},
      {"ACPI0013", "Generic event device"},
      {"INT0800", "Firmware hub"},
      {"INT33A1", "Power engine plug-in"},
      {"LNXCPU", "Processor"},
      {"LNXPWRBN", "Power button"},
      {"LNXSLPBN", "Sleep button"},
      {"LNXSYBUS", "ACPI system bus"},
      {"LNXSYSTM", "ACPI root"},
      {"LNXTHERM", "Thermal zone"},
      {"LNXVIDEO", "ACPI video bus"},
      {"PNP0000", "Programmable interrupt controller"},
      {"PNP0003", "Advanced programmable interrupt controller"},
      {"PNP0100", "System timer"},
      {"PNP0103", "High precision event timer"},
      {"PNP0200", "Direct memory access controller"},
      {"PNP0800", "System speaker"},
      {"PNP0A03", "PCI bus"},
      {"PNP0A05", "Generic container"},
      {"PNP0A06", "Generic container"},
      {"PNP0A08", "PCI Express root complex"},
      {"PNP0B00", "System CMOS/real time clock"},
      {"PNP0C01", "System board"},
      {"PNP0C02", "Motherboard resources"},
      {"PNP0C04", "Numeric data processor"},
      {"PNP0C09", "Embedded controller"},
      {"PNP0C0A", "Control method battery"},
      {"PNP0C0B", "Fan"},
      {"PNP0C0C", "Power button"},
      {"PNP0C0D", "Lid"},
      {"PNP0C0E", "Sleep button"},
      {"PNP0C0F", "PCI interrupt link"},
      {"PNP0C14", "Management instrumentation"},
      {"PNP0C80", "Memory device"},
  };
  return names;
}

}  // namespace

void writeSystemDevices(const Description& description, int32_t index, const Machine& machine) {
  ItemClass devices(description, "SYSTEMDEVICES", index);
  int32_t count = 0;
  std::vector<std::string> entries = machine.root.list("/sys/bus/acpi/devices");
  // Sorting makes the item numbers independent of the order in which the directory is listed.
  std::sort(entries.begin(), entries.end(), naturalLess);
  for (const std::string& entry : entries) {
    // Entries look like PNP0C0A:00; the part before the colon is the hardware id, and a name
    // without a colon is used whole.
    const std::string hid = entry.substr(0, entry.find(':'));
    const auto known = systemDeviceNames().find(hid);
    if (known == systemDeviceNames().end()) continue;
    // Firmware may declare devices that are switched off or absent (status bit 0 clear).
    if (const auto status = machine.root.readInteger("/sys/bus/acpi/devices/" + entry + "/status"); status && (*status & 1) == 0) {
      continue;
    }
    // count rises even when beginItem gives no element, so numbers follow positions; the PCI
    // bridges below continue the same numbering.
    if (xmlNode* item = devices.beginItem("SYSTEMDEVICE", ++count)) addText(item, "TYPE", known->second);
  }
  for (const PciFunction& f : listPciFunctions(machine.root)) {
    // Only base class 0x06 functions are listed here; other PCI functions belong to other classes.
    if ((f.classCode >> 16) != kBridgeClass) continue;
    if (xmlNode* item = devices.beginItem("SYSTEMDEVICE", ++count)) {
      // The function's name is preferred and its description stands in; with both empty, no TYPE
      // is written.
      addIfPresent(item, "TYPE", f.record.name.empty() ? f.record.description : f.record.name);
    }
  }
  // The total covers both the ACPI devices and the bridges.
  devices.finish("SYSTEMDEVICESNO", count);
}

}  // namespace hvx::hwdesc
