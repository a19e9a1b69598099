/*
 * Reads device facts from a system tree through SysRoot and turns them into records and XML
 * children for the description classes. Small parsers read hexadecimal sysfs files and udev
 * database records. realPath and resolveLink follow sysfs links by joining their targets as text,
 * and ancestorWith climbs device folders. describeDevice climbs from a device folder to the
 * nearest PCI function or USB device and fills a DeviceRecord, which writeDeviceChildren and
 * writeDriverInfo then put under an item.
 */
#include "hwdesc/device_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "hwdesc/block_devices.h"
#include "hwdesc/id_lists.h"
#include "hwdesc/pci_functions.h"

namespace hvx::hwdesc {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The path without its last component, purely as text; "/sys" and a path with no slash both give
// "/".
std::string lexicalParent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// "/sys/bus/pci/devices/x" + "../../../devices/pci0000:00/x" -> "/sys/devices/pci0000:00/x"
std::string joinRelative(const std::string& linkPath, const std::string& target) {
  // An absolute target replaces the link's folder outright.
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
    // A ".." at the root is dropped: link "/a/l" with target "../../x" gives "/x".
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
  // The prefix is stripped only when a digit follows it; "0x" alone stays and fails the parse
  // below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // An empty, partial or out-of-range number gives nullopt: "12g" stops at g, and anything above
  // 0xFFFFFFFF overflows uint32_t.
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
    // Each link target restarts the walk from the root with the rest of the path appended, so
    // links inside link targets are followed too; after 39 links, further ones are kept as plain
    // components, which ends any loop.
    if (target && ++hops < 40) {
      // Continue with the target in place of this component.
      const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
      rest = joinRelative(candidate, *target) + tail;
      resolved.clear();
      start = 1;
      continue;
    }
    // Empty components from doubled or trailing slashes add nothing.
    if (!part.empty()) resolved = candidate;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return resolved.empty() ? "/" : resolved;
}

std::optional<std::string> resolveLink(const platform::SysRoot& root, const std::string& link) {
  // Only a path that is itself a link resolves; a plain folder gives nullopt even when it exists.
  if (!root.readLink(link)) return std::nullopt;
  return realPath(root, link);
}

std::optional<std::string> ancestorWith(const platform::SysRoot& root, std::string path, const std::string& file) {
  // At most 16 levels, and only while the path stays under "/sys/devices", so the climb never goes
  // up to /sys or the root.
  for (int depth = 0; depth < 16 && path.size() > 1 && path.rfind("/sys/devices", 0) == 0; ++depth) {
    if (root.exists(path + "/" + file)) return path;
    path = lexicalParent(path);
  }
  return std::nullopt;
}

std::map<std::string, std::string> udevRecord(const platform::SysRoot& root, const std::string& id) {
  std::map<std::string, std::string> properties;
  // A missing or unreadable record gives an empty map.
  const auto text = root.readFile("/run/udev/data/" + id, 256 * 1024);
  if (!text) return properties;
  size_t at = 0;
  while (at < text->size()) {
    // A last line without a line feed still counts: find gives npos, which min turns into the
    // text's end.
    const size_t end = std::min(text->find('\n', at), text->size());
    const std::string_view line(text->data() + at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    // Only "E:" property lines count; "E:ID_MODEL=X" gives key "ID_MODEL", and emplace keeps the
    // first value of a key that repeats.
    if (line.substr(0, 2) != "E:" || equals == std::string_view::npos) continue;
    properties.emplace(std::string(line.substr(2, equals - 2)), decodeUdevEscapes(std::string(line.substr(equals + 1))));
  }
  return properties;
}

std::optional<DriverRecord> readDriver(const platform::SysRoot& root, const std::string& devicePath) {
  // The driver's name is the last component of the device's driver link; a device without that
  // link has no record.
  const auto name = root.linkBaseName(devicePath + "/driver");
  if (!name) return std::nullopt;
  DriverRecord driver;
  driver.name = *name;
  const std::string module = root.linkBaseName(devicePath + "/driver/module").value_or("");
  // The module's own version file wins. A built-in driver, or a module without a version file,
  // takes the kernel release, and with both missing the version stays empty.
  if (!module.empty()) driver.version = root.readLine("/sys/module/" + module + "/version").value_or("");
  if (driver.version.empty()) driver.version = root.readLine("/proc/sys/kernel/osrelease").value_or("");
  return driver;
}

void writeDriverInfo(xmlNode* item, const std::optional<DriverRecord>& driver) {
  // A record with an empty name writes nothing, as if no driver were bound.
  if (!driver || driver->name.empty()) return;
  xmlNode* info = addElement(item, "DRIVERINFO");
  addText(info, "DESCRIPTION", driver->name);
  addIfPresent(info, "VERSION", driver->version);
}

void writeDeviceChildren(xmlNode* item, const DeviceRecord& device) {
  // The product name falls back to the kind of device.
  addIfPresent(item, "NAME", device.name.empty() ? device.description : device.name);
  addIfPresent(item, "MANUFACTURER", device.manufacturer);
  addIfPresent(item, "LOCATION", device.location);
  writeDriverInfo(item, device.driver);
}

DeviceRecord describeDevice(const platform::SysRoot& root, const std::string& path) {
  DeviceRecord record;
  record.path = path;
  record.driver = readDriver(root, path);
  // The nearest PCI function or USB device at or above the folder names the hardware (a
  // virtio network device sits on a PCI function, a sound interface on a USB device).
  std::string folder = path;
  // The climb stops after 16 folders or on leaving "/sys/devices/", giving a record with only the
  // path and driver.
  for (int depth = 0; depth < 16 && folder.rfind("/sys/devices/", 0) == 0; ++depth) {
    const std::string name = folder.substr(folder.rfind('/') + 1);
    // A PCI function is a folder whose name reads as a PCI location and that holds both class and
    // vendor files.
    if (!pciLocation(name).empty() && root.exists(folder + "/class") && root.exists(folder + "/vendor")) {
      // Only this function is read: a description of many devices stays linear.
      if (auto f = readPciFunction(root, name, folder)) {
        // The PCI record replaces everything but the path asked for and the driver bound at that
        // path, which may differ from the function's own driver.
        const auto driver = record.driver;
        record = std::move(f->record);
        record.path = path;
        record.driver = driver;
      }
      return record;
    }
    // A USB device is the first folder with idVendor. Its own product and manufacturer strings win
    // over the USB id list, and the ids are cut to 16 bits for the lookup.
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

}  // namespace hvx::hwdesc
