/*
 * Enumerates PCI functions and gives each its ids, class code, revision and a DeviceRecord of
 * names. listPciFunctions reads sysfs when /sys/bus/pci exists; otherwise it parses
 * /proc/bus/pci/devices together with each function's raw configuration header. Both paths fill
 * the numeric fields first and then call describeFunction. describeFunction takes names from
 * udev's hardware database, falls back to the id lists, and uses pciClassName and pciLocation for
 * the description and location.
 */
#include "hwdesc/pci_functions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "hwdesc/id_lists.h"

namespace hvx::hwdesc {
namespace {

constexpr size_t kConfigHeaderBytes = 64;   // what anyone may read of a function's configuration

// Returns the udev value for key, treating a missing key and an empty value alike, so callers fall
// through to the id list in both cases.
std::string udevOrElse(const std::map<std::string, std::string>& udev, const char* key, std::string fallback) {
  const auto it = udev.find(key);
  return it != udev.end() && !it->second.empty() ? it->second : fallback;
}

// The names every PCI function is described with: udev's hardware database, else the id list.
void describeFunction(const platform::SysRoot& root, PciFunction& f, const std::string& path) {
  // Keyed by the function's address, e.g. "+pci:0000:01:00.0". Vendor and device ids must already
  // be set, because the id-list fallbacks below look them up.
  const auto udev = udevRecord(root, "+pci:" + f.address);
  f.record.path = path;
  f.record.manufacturer = udevOrElse(udev, "ID_VENDOR_FROM_DATABASE", "");
  if (f.record.manufacturer.empty()) f.record.manufacturer = idListVendor(root, IdList::Pci, f.vendor);
  f.record.name = udevOrElse(udev, "ID_MODEL_FROM_DATABASE", "");
  if (f.record.name.empty()) f.record.name = idListProduct(root, IdList::Pci, f.vendor, f.device);
  f.record.description = pciClassName(f.classCode);
  f.record.location = pciLocation(f.address);
}

// Reads a little-endian 16-bit value: bytes 0x34 0x12 give 0x1234. Each char passes through
// uint8_t first, so a byte of 0x80 or more does not sign-extend; at + 1 must lie inside bytes.
uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// /proc/bus/pci/devices: "bbdf<TAB>vvvvdddd<TAB>irq…[<TAB>driver]" per function of domain 0,
// with each function's configuration header in /proc/bus/pci/<bus>/<device>.<function>.
std::vector<PciFunction> listProcPciFunctions(const platform::SysRoot& root) {
  std::vector<PciFunction> functions;
  const auto table = root.readFile("/proc/bus/pci/devices", 1u << 20);
  if (!table) return functions;
  const std::string release = root.readLine("/proc/sys/kernel/osrelease").value_or("");
  size_t at = 0;
  while (at < table->size()) {
    // The last line may lack a newline; clamping end to the size still yields that line, and at
    // then moves past the end to stop the loop.
    const size_t end = std::min(table->find('\n', at), table->size());
    const std::string_view line(table->data() + at, end - at);
    at = end + 1;
    unsigned busDevFn = 0;
    uint32_t ids = 0;
    if (line.size() < 13 || line[4] != '\t' || line[13] != '\t') continue;
    if (std::from_chars(line.data(), line.data() + 4, busDevFn, 16).ptr != line.data() + 4) continue;
    if (std::from_chars(line.data() + 5, line.data() + 13, ids, 16).ptr != line.data() + 13) continue;
    // The first field packs bus, slot and function. 0x0109 gives bus 1, slot (0x109 >> 3) & 0x1F =
    // 1 and function 1, hence "0000:01:01.1" and header "/proc/bus/pci/01/01.1"; the domain is
    // always 0000.
    const unsigned bus = busDevFn >> 8, slot = (busDevFn >> 3) & 0x1F, function = busDevFn & 0x7;
    char address[16];
    std::snprintf(address, sizeof address, "0000:%02x:%02x.%u", bus, slot, function);
    char header[32];
    std::snprintf(header, sizeof header, "/proc/bus/pci/%02x/%02x.%u", bus, slot, function);
    PciFunction f;
    f.address = address;
    // The second field holds the vendor in the high half and the device in the low: 0x12345678
    // gives vendor 0x1234 and device 0x5678.
    f.vendor = static_cast<uint16_t>(ids >> 16);
    f.device = static_cast<uint16_t>(ids & 0xFFFF);
    // A header shorter than 64 bytes is ignored entirely, leaving revision unset and classCode at
    // 0.
    if (const auto config = root.readFile(header, kConfigHeaderBytes); config && config->size() >= kConfigHeaderBytes) {
      f.revision = static_cast<uint8_t>((*config)[8]);
      // The class code is bytes 9..11 of the header: programming interface, subclass and base
      // class from low to high, assembled as 0xBBSSPP.
      f.classCode = static_cast<uint32_t>(static_cast<uint8_t>((*config)[11])) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>((*config)[10])) << 8 | static_cast<uint8_t>((*config)[9]);
      // Byte 14 is the header type. Masking off bit 7, the multi-function flag, leaves 0 only for
      // an ordinary device header, the one layout with subsystem ids at 0x2C and 0x2E.
      if ((static_cast<uint8_t>((*config)[14]) & 0x7F) == 0) {   // a plain function's header has subsystem ids
        f.hasSubsystem = true;
        f.subsystemVendor = le16(*config, 0x2C);
        f.subsystemDevice = le16(*config, 0x2E);
      }
    }
    describeFunction(root, f, "");
    // The seventeenth field, when present, is the bound driver.
    size_t field = 0;
    size_t start = 0;
    // field numbers the tab-separated fields from 0, so the driver is the text after the
    // seventeenth tab. i == line.size() closes the last field, which has no trailing tab, and an
    // empty field sets no driver. The version is the kernel release read once above.
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != '\t') continue;
      if (field == 17 && i > start) f.record.driver = DriverRecord{std::string(line.substr(start, i - start)), release};
      ++field;
      start = i + 1;
    }
    functions.push_back(std::move(f));
  }
  // Addresses are fixed-width lowercase hex in one domain, so string order equals numeric bus,
  // slot and function order.
  std::sort(functions.begin(), functions.end(), [](const PciFunction& a, const PciFunction& b) { return a.address < b.address; });
  return functions;
}

}  // namespace

// Vendor and device must be readable and fit 16 bits, else nullopt. Subsystem ids are kept only
// when both are in range, a missing class reads as 0, and a revision above 0xFF is left unset.
std::optional<PciFunction> readPciFunction(const platform::SysRoot& root, const std::string& address,
                                           const std::string& path) {
  const auto vendor = readHex(root, path + "/vendor");
  const auto device = readHex(root, path + "/device");
  if (!vendor || !device || *vendor > 0xFFFF || *device > 0xFFFF) return std::nullopt;
  PciFunction f;
  f.address = address;
  f.vendor = static_cast<uint16_t>(*vendor);
  f.device = static_cast<uint16_t>(*device);
  const auto subsystemVendor = readHex(root, path + "/subsystem_vendor");
  const auto subsystemDevice = readHex(root, path + "/subsystem_device");
  if (subsystemVendor && subsystemDevice && *subsystemVendor <= 0xFFFF && *subsystemDevice <= 0xFFFF) {
    f.hasSubsystem = true;
    f.subsystemVendor = static_cast<uint16_t>(*subsystemVendor);
    f.subsystemDevice = static_cast<uint16_t>(*subsystemDevice);
  }
  f.classCode = readHex(root, path + "/class").value_or(0) & 0xFFFFFF;
  if (const auto revision = readHex(root, path + "/revision"); revision && *revision <= 0xFF) {
    f.revision = static_cast<uint8_t>(*revision);
  }
  describeFunction(root, f, path);
  f.record.driver = readDriver(root, path);
  return f;
}

std::vector<PciFunction> listPciFunctions(const platform::SysRoot& root) {
  // The fallback is chosen only when /sys/bus/pci is absent. A folder that readPciFunction rejects
  // is skipped, and the functions keep the order that list returns.
  if (!root.isDirectory("/sys/bus/pci")) return listProcPciFunctions(root);
  std::vector<PciFunction> functions;
  for (const std::string& address : root.list("/sys/bus/pci/devices")) {
    if (auto f = readPciFunction(root, address, "/sys/bus/pci/devices/" + address)) functions.push_back(std::move(*f));
  }
  return functions;
}

std::string pciLocation(std::string_view address) {
  // dddd:bb:dd.f, all hexadecimal
  if (address.size() != 12 || address[4] != ':' || address[7] != ':' || address[10] != '.') return {};
  unsigned bus = 0, device = 0, function = 0;
  // A part is accepted only when from_chars consumes all of it, so "0g" rejects the whole address.
  const auto parse = [](std::string_view text, unsigned& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
  };
  if (!parse(address.substr(5, 2), bus) || !parse(address.substr(8, 2), device) || !parse(address.substr(11, 1), function)) {
    return {};
  }
  return "PCI bus " + std::to_string(bus) + ", device " + std::to_string(device) + ", function " + std::to_string(function);
}

std::string pciClassName(uint32_t classCode) {
  static const std::map<uint32_t, const char*> kSubclasses = {
      {0x0000, "Non-VGA unclassified device"}, {0x0001, "VGA compatible unclassified device"},
      {0x0100, "SCSI storage controller"}, {0x0101, "IDE interface"}, {0x0104, "RAID bus controller"},
      {0x0105, "ATA controller"}, {0x0106, "SATA controller"}, {0x0107, "Serial Attached SCSI controller"},
      {0x0108, "Non-Volatile memory controller"}, {0x0180, "Mass storage controller"},
      {0x0200, "Ethernet controller"}, {0x0280, "Network controller"},
      {0x0300, "VGA compatible controller"}, {0x0301, "XGA compatible controller"}, {0x0302, "3D controller"},
      {0x0380, "Display controller"},
      {0x0400, "Multimedia video controller"}, {0x0401, "Multimedia audio controller"},
      {0x0403, "Audio device"}, {0x0480, "Multimedia controller"},
      {0x0500, "RAM memory"}, {0x0580, "Memory controller"},
      {0x0600, "Host bridge"}, {0x0601, "ISA bridge"}, {0x0604, "PCI bridge"}, {0x0607, "CardBus bridge"},
      {0x0680, "Bridge"},
      {0x0700, "Serial controller"}, {0x0701, "Parallel controller"}, {0x0703, "Modem"},
      {0x0780, "Communication controller"},
      {0x0800, "PIC"}, {0x0801, "DMA controller"}, {0x0802, "Timer"}, {0x0803, "RTC"},
      {0x0805, "SD Host controller"}, {0x0806, "IOMMU"}, {0x0880, "System peripheral"},
      {0x0C00, "FireWire (IEEE 1394)"}, {0x0C04, "Fibre Channel"}, {0x0C07, "IPMI Interface"},
      {0x0207, "Infiniband controller"}, {0x0B40, "Co-processor"},
      {0x0C03, "USB controller"}, {0x0C05, "SMBus"}, {0x0C80, "Serial bus controller"},
      {0x0D80, "Wireless controller"}, {0x1080, "Encryption controller"},
      {0x1101, "Performance counters"}, {0x1180, "Signal processing controller"},
      {0xFF00, "Unassigned class"},
  };
  static const std::map<uint32_t, const char*> kBaseClasses = {
      {0x00, "Unclassified device"}, {0x01, "Mass storage controller"}, {0x02, "Network controller"},
      {0x03, "Display controller"}, {0x04, "Multimedia controller"}, {0x05, "Memory controller"},
      {0x06, "Bridge"}, {0x07, "Communication controller"}, {0x08, "Generic system peripheral"},
      {0x09, "Input device controller"}, {0x0A, "Docking station"}, {0x0B, "Processor"},
      {0x0C, "Serial bus controller"}, {0x0D, "Wireless controller"}, {0x0E, "Intelligent controller"},
      {0x0F, "Satellite communications controller"}, {0x10, "Encryption controller"},
      {0x11, "Signal processing controller"}, {0x12, "Processing accelerators"},
      {0x13, "Non-Essential Instrumentation"}, {0xFF, "Unassigned class"},
  };
  // The subclass name wins, then the base class alone. 0x030200 gives 0x0302, "3D controller",
  // while 0x090000 finds no 0x0900 entry and falls back to "Input device controller". Other codes
  // give "", and the programming interface byte is never consulted.
  if (const auto it = kSubclasses.find(classCode >> 8); it != kSubclasses.end()) return it->second;
  if (const auto it = kBaseClasses.find(classCode >> 16); it != kBaseClasses.end()) return it->second;
  return {};
}

}  // namespace hvx::hwdesc
