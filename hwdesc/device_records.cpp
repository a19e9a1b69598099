#include "hwdesc/device_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

#include "hwdesc/block_devices.h"

namespace hvx::hwdesc {
namespace {

constexpr size_t kMaxIdListBytes = 8u << 20;

std::optional<uint32_t> hexFile(const platform::SysRoot& root, const std::string& path) { return readHex(root, path); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// An id list parsed once: vendor names and the product names below each vendor.
struct IdIndex {
  std::unordered_map<uint16_t, std::string> vendors;
  std::unordered_map<uint32_t, std::string> products;   // vendor << 16 | product
};

bool parseHex4(std::string_view text, uint16_t& value) {
  if (text.size() != 4) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 4, value, 16);
  return ec == std::errc() && end == text.data() + 4;
}

std::shared_ptr<const IdIndex> buildIndex(const std::string& text) {
  auto index = std::make_shared<IdIndex>();
  std::optional<uint16_t> vendor;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.empty() || line.front() == '#') continue;
    uint16_t id = 0;
    if (line.front() != '\t') {
      // Vendor lines; the class and other tables at the end of the list start with letters.
      vendor.reset();
      if (line.size() > 6 && parseHex4(line.substr(0, 4), id) && line[4] == ' ') {
        vendor = id;
        index->vendors.emplace(id, std::string(trim(line.substr(5))));
      }
      continue;
    }
    if (vendor && line.size() > 7 && line[1] != '\t' && parseHex4(line.substr(1, 4), id) && line[5] == ' ') {
      index->products.emplace(uint32_t{*vendor} << 16 | id, std::string(trim(line.substr(6))));
    }
  }
  return index;
}

// The index of the first list found, kept for the life of the process and rebuilt when the
// file changes (a list holds tens of thousands of lines; a description asks it many times).
std::shared_ptr<const IdIndex> idIndex(const platform::SysRoot& root, IdList list) {
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::string, std::shared_ptr<const IdIndex>>> cache;
  const std::vector<const char*> paths =
      list == IdList::Pci ? std::vector<const char*>{"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}
                          : std::vector<const char*>{"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                                     "/var/lib/usbutils/usb.ids"};
  for (const char* path : paths) {
    const std::string real = root.path(path);
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::string stamp = std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec);
    std::lock_guard lock(mutex);
    auto& entry = cache[real];
    if (entry.second == nullptr || entry.first != stamp) {
      const auto text = root.readFile(path, kMaxIdListBytes);
      if (!text) continue;
      entry = {stamp, buildIndex(*text)};
    }
    return entry.second;
  }
  return nullptr;
}

std::string lexicalParent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// "/sys/bus/pci/devices/x" + "../../../devices/pci0000:00/x" -> "/sys/devices/pci0000:00/x"
std::string joinRelative(const std::string& linkPath, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target;
  std::vector<std::string> parts;
  std::string base = lexicalParent(linkPath);
  size_t start = 1;
  while (start < base.size()) {
    const size_t slash = base.find('/', start);
    parts.push_back(base.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  start = 0;
  while (start <= target.size()) {
    const size_t slash = target.find('/', start);
    const std::string part = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

std::optional<uint32_t> readHex(const platform::SysRoot& root, const std::string& path) {
  const auto line = root.readLine(path);
  if (!line) return std::nullopt;
  std::string_view text = trim(*line);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The path with every symbolic link in it followed, spelled from the root; sysfs class
// entries are links into /sys/devices, and their relative links count from there.
std::string realPath(const platform::SysRoot& root, const std::string& path) {
  std::string resolved;
  size_t start = 1;
  int hops = 0;
  std::string rest = path;
  while (start <= rest.size()) {
    const size_t slash = rest.find('/', start);
    const std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const std::string candidate = resolved + "/" + part;
    const auto target = part.empty() ? std::nullopt : root.readLink(candidate);
    if (target && ++hops < 40) {
      // Continue with the target in place of this component.
      const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
      rest = joinRelative(candidate, *target) + tail;
      resolved.clear();
      start = 1;
      continue;
    }
    if (!part.empty()) resolved = candidate;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return resolved.empty() ? "/" : resolved;
}

std::optional<std::string> resolveLink(const platform::SysRoot& root, const std::string& link) {
  if (!root.readLink(link)) return std::nullopt;
  return realPath(root, link);
}

std::optional<std::string> ancestorWith(const platform::SysRoot& root, std::string path, const std::string& file) {
  for (int depth = 0; depth < 16 && path.size() > 1 && path.rfind("/sys/devices", 0) == 0; ++depth) {
    if (root.exists(path + "/" + file)) return path;
    path = lexicalParent(path);
  }
  return std::nullopt;
}

std::map<std::string, std::string> udevRecord(const platform::SysRoot& root, const std::string& id) {
  std::map<std::string, std::string> properties;
  const auto text = root.readFile("/run/udev/data/" + id, 256 * 1024);
  if (!text) return properties;
  size_t at = 0;
  while (at < text->size()) {
    const size_t end = std::min(text->find('\n', at), text->size());
    const std::string_view line(text->data() + at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    if (line.substr(0, 2) != "E:" || equals == std::string_view::npos) continue;
    properties.emplace(std::string(line.substr(2, equals - 2)), decodeUdevEscapes(std::string(line.substr(equals + 1))));
  }
  return properties;
}

std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor) {
  const auto index = idIndex(root, list);
  if (index == nullptr) return {};
  const auto it = index->vendors.find(vendor);
  return it == index->vendors.end() ? std::string() : it->second;
}

std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product) {
  const auto index = idIndex(root, list);
  if (index == nullptr) return {};
  const auto it = index->products.find(uint32_t{vendor} << 16 | product);
  return it == index->products.end() ? std::string() : it->second;
}

std::optional<DriverRecord> readDriver(const platform::SysRoot& root, const std::string& devicePath) {
  const auto name = root.linkBaseName(devicePath + "/driver");
  if (!name) return std::nullopt;
  DriverRecord driver;
  driver.name = *name;
  const std::string module = root.linkBaseName(devicePath + "/driver/module").value_or("");
  if (!module.empty()) driver.version = root.readLine("/sys/module/" + module + "/version").value_or("");
  if (driver.version.empty()) driver.version = root.readLine("/proc/sys/kernel/osrelease").value_or("");
  return driver;
}

void writeDriverInfo(xmlNode* item, const std::optional<DriverRecord>& driver) {
  if (!driver || driver->name.empty()) return;
  xmlNode* info = addElement(item, "DRIVERINFO");
  addText(info, "DESCRIPTION", driver->name);
  addIfPresent(info, "VERSION", driver->version);
}

void writeDeviceChildren(xmlNode* item, const DeviceRecord& device) {
  addIfPresent(item, "NAME", device.name.empty() ? device.description : device.name);
  addIfPresent(item, "MANUFACTURER", device.manufacturer);
  addIfPresent(item, "LOCATION", device.location);
  writeDriverInfo(item, device.driver);
}

std::string pciLocation(std::string_view address) {
  // dddd:bb:dd.f, all hexadecimal
  if (address.size() != 12 || address[4] != ':' || address[7] != ':' || address[10] != '.') return {};
  unsigned bus = 0, device = 0, function = 0;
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
      {0x0800, "PIC"}, {0x0801, "DMA controller"}, {0x0802, "Timer"}, {0x0803, "RTC"}, {0x0880, "System peripheral"},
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
  if (const auto it = kSubclasses.find(classCode >> 8); it != kSubclasses.end()) return it->second;
  if (const auto it = kBaseClasses.find(classCode >> 16); it != kBaseClasses.end()) return it->second;
  return {};
}

DeviceRecord describeDevice(const platform::SysRoot& root, const std::string& path) {
  DeviceRecord record;
  record.path = path;
  record.driver = readDriver(root, path);
  // The nearest PCI function or USB device at or above the folder names the hardware (a
  // virtio network device sits on a PCI function, a sound interface on a USB device).
  std::string folder = path;
  for (int depth = 0; depth < 16 && folder.rfind("/sys/devices/", 0) == 0; ++depth) {
    const std::string name = folder.substr(folder.rfind('/') + 1);
    if (!pciLocation(name).empty() && root.exists(folder + "/class") && root.exists(folder + "/vendor")) {
      for (PciFunction& f : listPciFunctions(root)) {
        if (f.address != name) continue;
        const auto driver = record.driver;
        record = f.record;
        record.path = path;
        record.driver = driver;
        return record;
      }
      return record;
    }
    if (root.exists(folder + "/idVendor")) {
      const auto vendor = readHex(root, folder + "/idVendor");
      const auto product = readHex(root, folder + "/idProduct");
      record.name = root.readLine(folder + "/product").value_or("");
      if (record.name.empty() && vendor && product) {
        record.name = idListProduct(root, IdList::Usb, static_cast<uint16_t>(*vendor), static_cast<uint16_t>(*product));
      }
      record.manufacturer = root.readLine(folder + "/manufacturer").value_or("");
      if (record.manufacturer.empty() && vendor) record.manufacturer = idListVendor(root, IdList::Usb, static_cast<uint16_t>(*vendor));
      record.location = "USB port " + name;
      return record;
    }
    folder = lexicalParent(folder);
  }
  return record;
}

std::vector<PciFunction> listPciFunctions(const platform::SysRoot& root) {
  std::vector<PciFunction> functions;
  const auto udevOrList = [&](const std::map<std::string, std::string>& udev, const char* key,
                              const std::function<std::string()>& fallback) {
    const auto it = udev.find(key);
    return it != udev.end() && !it->second.empty() ? it->second : fallback();
  };
  for (const std::string& address : root.list("/sys/bus/pci/devices")) {
    const std::string path = "/sys/bus/pci/devices/" + address;
    const auto vendor = hexFile(root, path + "/vendor");
    const auto device = hexFile(root, path + "/device");
    if (!vendor || !device || *vendor > 0xFFFF || *device > 0xFFFF) continue;
    PciFunction f;
    f.address = address;
    f.vendor = static_cast<uint16_t>(*vendor);
    f.device = static_cast<uint16_t>(*device);
    const auto subsystemVendor = hexFile(root, path + "/subsystem_vendor");
    const auto subsystemDevice = hexFile(root, path + "/subsystem_device");
    if (subsystemVendor && subsystemDevice && *subsystemVendor <= 0xFFFF && *subsystemDevice <= 0xFFFF) {
      f.hasSubsystem = true;
      f.subsystemVendor = static_cast<uint16_t>(*subsystemVendor);
      f.subsystemDevice = static_cast<uint16_t>(*subsystemDevice);
    }
    f.classCode = hexFile(root, path + "/class").value_or(0) & 0xFFFFFF;
    if (const auto revision = hexFile(root, path + "/revision"); revision && *revision <= 0xFF) {
      f.revision = static_cast<uint8_t>(*revision);
    }
    const auto udev = udevRecord(root, "+pci:" + address);
    f.record.path = path;
    f.record.manufacturer = udevOrList(udev, "ID_VENDOR_FROM_DATABASE", [&] { return idListVendor(root, IdList::Pci, f.vendor); });
    f.record.name = udevOrList(udev, "ID_MODEL_FROM_DATABASE", [&] { return idListProduct(root, IdList::Pci, f.vendor, f.device); });
    f.record.description = pciClassName(f.classCode);
    f.record.location = pciLocation(address);
    f.record.driver = readDriver(root, path);
    functions.push_back(std::move(f));
  }
  return functions;
}

}  // namespace hvx::hwdesc
