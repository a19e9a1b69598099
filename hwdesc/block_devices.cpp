/*
 * Describes the disks the kernel lists under /sys/block, read through a SysRoot. listDisks filters
 * the names and sorts them naturally. readBlockDevice fills each disk from sysfs files and, for
 * vendor and model, from udev's record of the device. listPartitions reads a disk's partition
 * subfolders. Text from udev passes through decodeUdevEscapes and trim before use.
 */
#include "hwdesc/block_devices.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <string_view>

namespace hvx::hwdesc {
namespace {

std::string trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Bus-level ids such as virtio's "0x1af4" are numbers, not names.
bool isNumericId(const std::string& text) {
  if (!startsWith(text, "0x")) return false;
  // "0x" alone, or "0x" followed by any non-hex character, counts as a name.
  return text.size() > 2 && std::all_of(text.begin() + 2, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string firstOf(const std::map<std::string, std::string>& properties, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = properties.find(key);
    if (it != properties.end()) {
      // A key whose value is empty after decoding and trimming does not count, and the next key is
      // tried.
      std::string value = trim(decodeUdevEscapes(it->second));
      if (!value.empty()) return value;
    }
  }
  return {};
}

// Block devices that are not a drive of their own: the boot and replay-protected areas of
// an eMMC chip (mmcblk0boot0, mmcblk0rpmb) sit beside its user area, and the per-path
// devices of native NVMe multipathing (nvme0c0n1) are hidden behind their shared namespace.
bool isPartOfAnotherDisk(const platform::SysRoot& root, const std::string& name) {
  if (root.readInteger("/sys/block/" + name + "/hidden").value_or(0) == 1) return true;
  if (!startsWith(name, "mmcblk")) return false;
  // Skips "mmcblk" and the chip number, so mmcblk0boot0 leaves "boot0", while mmcblk0 leaves ""
  // and counts as a disk.
  size_t at = 6;
  while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) != 0) ++at;
  const std::string_view rest = std::string_view(name).substr(at);
  return startsWith(rest, "boot") || startsWith(rest, "rpmb") || startsWith(rest, "gp");
}

}  // namespace

bool naturalLess(const std::string& a, const std::string& b) {
  // Chunk by chunk: runs of digits by value ("nvme2n1" before "nvme10n1"), runs of letters
  // as below.
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    // Where one string has a digit and the other a letter, the digit run sorts first.
    if (digitA != digitB) return digitA;
    size_t ei = i;
    size_t ej = j;
    while (ei < a.size() && (std::isdigit(static_cast<unsigned char>(a[ei])) != 0) == digitA) ++ei;
    while (ej < b.size() && (std::isdigit(static_cast<unsigned char>(b[ej])) != 0) == digitB) ++ej;
    std::string_view ca(a.data() + i, ei - i);
    std::string_view cb(b.data() + j, ej - j);
    // Leading zeros are dropped, so "01" and "1" count as the same run; a run of zeros keeps one
    // "0".
    if (digitA) {
      while (ca.size() > 1 && ca.front() == '0') ca.remove_prefix(1);
      while (cb.size() > 1 && cb.front() == '0') cb.remove_prefix(1);
    }
    // Letter runs of one family ("sdz", "sdaa") count up by length; different families
    // ("nvme", "sd") sort by name.
    const bool sameFamily = digitA || (ca.size() >= 2 && cb.size() >= 2 && ca.substr(0, 2) == cb.substr(0, 2));
    // Between "sdz" and "sdaa", both runs start with "sd", so the shorter run, "sdz", comes first.
    // Digit runs also go by length once zeros are gone, so 2 comes before 10.
    if (sameFamily && ca.size() != cb.size()) return ca.size() < cb.size();
    // Runs of equal length, and letter runs of different families, compare as text.
    if (ca != cb) return ca < cb;
    i = ei;
    j = ej;
  }
  // When one name runs out, it sorts first only if the other still has characters left, so "sda"
  // comes before "sda1". Names equal chunk for chunk give false.
  return a.size() - i < b.size() - j;
}

std::string decodeUdevEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      // "\x20" becomes a space; a backslash not followed by "x" and two hex digits is copied as it
      // stands.
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::map<std::string, std::string> udevProperties(const platform::SysRoot& root, const std::string& majorMinor) {
  std::map<std::string, std::string> properties;
  if (majorMinor.empty()) return properties;
  // The record's name is "b" followed by the device's "major:minor" number.
  const auto text = root.readFile("/run/udev/data/b" + majorMinor, 256 * 1024);
  if (!text) return properties;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Only "E:" lines hold properties, as KEY=value, with the key starting after the two-byte
    // prefix. For a repeated key, emplace keeps the first value.
    if (!startsWith(line, "E:")) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    properties.emplace(std::string(line.substr(2, equals - 2)), std::string(line.substr(equals + 1)));
  }
  return properties;
}

std::optional<BlockDevice> readBlockDevice(const platform::SysRoot& root, const std::string& name) {
  const std::string base = "/sys/block/" + name;
  if (!root.exists(base)) return std::nullopt;
  BlockDevice disk;
  disk.name = name;
  disk.device = "/dev/" + name;
  disk.majorMinor = root.readLine(base + "/dev").value_or("");
  // The size in bytes must fit 64 bits.
  if (const auto sectors = root.readInteger(base + "/size"); sectors && *sectors > 0 && static_cast<uint64_t>(*sectors) <= UINT64_MAX / 512) {
    disk.sectors = static_cast<uint64_t>(*sectors);
  }
  // A block size outside 512 to 65536 bytes is ignored.
  if (const auto block = root.readInteger(base + "/queue/logical_block_size"); block && *block >= 512 && *block <= 65536) {
    disk.logicalBlockSize = static_cast<uint32_t>(*block);
  }
  disk.removable = root.readInteger(base + "/removable").value_or(0) == 1;
  const auto udev = udevProperties(root, disk.majorMinor);
  // sysfs holds the strings the device itself reports; udev's copies stand in where sysfs
  // has none (NVMe keeps its model one level up, on the controller).
  std::string vendor = trim(root.readLine(base + "/device/vendor").value_or(""));
  // A numeric bus id is not a vendor name, so the udev values are used instead.
  if (isNumericId(vendor)) vendor.clear();
  disk.vendor = !vendor.empty() ? vendor : firstOf(udev, {"ID_VENDOR_ENC", "ID_VENDOR"});
  std::string model = trim(root.readLine(base + "/device/model").value_or(""));
  disk.model = !model.empty() ? model : firstOf(udev, {"ID_MODEL_ENC", "ID_MODEL"});
  return disk;
}

std::vector<BlockDevice> listDisks(const platform::SysRoot& root) {
  std::vector<std::string> names;
  for (const std::string& name : root.list("/sys/block")) {
    if (startsWith(name, "sr") || startsWith(name, "fd")) continue;
    if (!root.exists("/sys/block/" + name + "/device")) continue;   // loop, zram, device-mapper
    if (isPartOfAnotherDisk(root, name)) continue;
    names.push_back(name);
  }
  // Sorting before reading makes the list come out as sda … sdz, sdaa, with nvme2n1 before
  // nvme10n1.
  std::sort(names.begin(), names.end(), naturalLess);
  std::vector<BlockDevice> disks;
  for (const std::string& name : names) {
    // A name whose folder has vanished since the listing is dropped.
    if (auto disk = readBlockDevice(root, name)) disks.push_back(std::move(*disk));
  }
  return disks;
}

std::vector<SysfsPartition> listPartitions(const platform::SysRoot& root, const std::string& disk) {
  std::vector<SysfsPartition> partitions;
  const std::string base = "/sys/block/" + disk;
  for (const std::string& child : root.list(base)) {
    // Partition folders carry their disk's name as a prefix, such as sda1 under sda. Other entries
    // fail this prefix test or lack the three files below.
    if (!startsWith(child, disk)) continue;
    const std::string dir = base + "/" + child;
    const auto number = root.readInteger(dir + "/partition");
    const auto start = root.readInteger(dir + "/start");
    const auto size = root.readInteger(dir + "/size");
    // A child missing any of the three values, or with a number outside 1 to INT32_MAX, or with a
    // negative start or size, is skipped.
    if (!number || !start || !size || *number <= 0 || *number > INT32_MAX || *start < 0 || *size < 0) continue;
    partitions.push_back({static_cast<int>(*number), static_cast<uint64_t>(*start), static_cast<uint64_t>(*size)});
  }
  std::sort(partitions.begin(), partitions.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return partitions;
}

}  // namespace hvx::hwdesc
