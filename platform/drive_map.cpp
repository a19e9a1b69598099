#include "platform/drive_map.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

// How Linux storage becomes drive letters:
// - A drive is a block device with a file system mounted from it (mountinfo's major:minor
//   names the device, or, for btrfs and its anonymous numbers, the mount source followed
//   through /dev/mapper and /dev/disk/by-* links). Pseudo, network and FUSE file systems and
//   an overlay root have no block device and get no letter.
// - A device mounted several times gets one letter, with its first mount of the whole file
//   system. Bind mounts of a folder or a single file (what a container does with /etc/hosts)
//   are no drives; btrfs subvolumes are.
// - Loop, RAM and zram devices (snaps, images, compressed swap) get no letter unless they
//   carry the root file system.
// - C: is the root file system whatever carries it: on this kind of virtual machine the whole
//   virtio disk /dev/vda mounted at "/". A container with an overlay root has no C:.
// - Removable media: the disk's sysfs removable flag, a disk attached over USB, an SD card,
//   and a device-mapper volume on top of any of these.
namespace hvx::platform {
namespace {

// One line of /proc/self/mountinfo, the fields a drive needs.
struct MountEntry {
  std::string majorMinor;   // "8:1"
  std::string fsRoot;       // the folder of the file system that is mounted ("/" for all of it)
  std::string mountPoint;
  std::string fileSystem;
  std::string source;       // "/dev/sda1", "tmpfs", ...
  bool readOnly = false;
};

// A block device known to /sys/block: a whole disk or one of its partitions.
struct BlockDevice {
  std::string name;  // "sda1"
  std::string disk;  // "sda"
};

// mountinfo writes blanks, tabs, new lines and backslashes in paths as \ooo.
std::string unescapeOctal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool hasOption(const std::string& options, std::string_view option) {
  std::stringstream in(options);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

std::vector<MountEntry> readMounts(const SysRoot& root) {
  std::vector<MountEntry> mounts;
  auto content = root.readFile("/proc/self/mountinfo", 16 << 20);
  if (!content) return mounts;
  std::istringstream lines(*content);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> before;
    std::string field;
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    while (fields >> field && field != "-") before.push_back(field);
    std::string type, source, superOptions;
    fields >> type >> source >> superOptions;
    if (before.size() < 6 || type.empty()) continue;
    MountEntry entry;
    entry.majorMinor = before[2];
    entry.fsRoot = unescapeOctal(before[3]);
    entry.mountPoint = unescapeOctal(before[4]);
    entry.fileSystem = unescapeOctal(type);
    entry.source = unescapeOctal(source);
    entry.readOnly = hasOption(before[5], "ro") || hasOption(superOptions, "ro");
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

// Every block device under /sys/block with its partitions, by kernel name and by major:minor,
// and which devices are stacked on which (device mapper, RAID). Each folder is read once, so
// the work grows with the number of devices, however they are stacked.
struct BlockIndex {
  std::map<std::string, BlockDevice> byName;
  std::map<std::string, std::string> nameByNumber;
  std::map<std::string, std::vector<std::string>> slavesOf;  // "dm-1" -> {"sdb1"}
  std::map<std::string, std::string> holderOf;               // "sdb1" -> "dm-1"

  explicit BlockIndex(const SysRoot& root) {
    for (const std::string& disk : root.list("/sys/block")) {
      add(root, disk, disk, "/sys/block/" + disk);
      for (const std::string& child : root.list("/sys/block/" + disk)) {
        // A partition's folder is named after its disk ("sda1", "nvme0n1p1"); the disk's other
        // folders (queue, power, holders…) are not asked.
        if (child.size() <= disk.size() || child.compare(0, disk.size(), disk) != 0) continue;
        const std::string folder = "/sys/block/" + disk + "/" + child;
        if (root.exists(folder + "/partition")) add(root, child, disk, folder);
      }
      std::vector<std::string> slaves = root.list("/sys/block/" + disk + "/slaves");
      for (const std::string& slave : slaves) holderOf.try_emplace(slave, disk);
      if (!slaves.empty()) slavesOf[disk] = std::move(slaves);
    }
  }

  void add(const SysRoot& root, const std::string& name, const std::string& disk, const std::string& folder) {
    byName[name] = BlockDevice{name, disk};
    if (auto number = root.readLine(folder + "/dev"); number && !number->empty()) nameByNumber[*number] = name;
  }

  const BlockDevice* find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
  }

  // The whole disk a device belongs to ("sdb1" -> "sdb"); the name itself when unknown.
  std::string diskOf(const std::string& name) const {
    const BlockDevice* device = find(name);
    return device == nullptr ? name : device->disk;
  }

  bool isStacked(const std::string& disk) const { return slavesOf.count(disk) != 0; }
};

std::string lexicalParent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/dev/mapper/vg-root" -> "dm-0", "/dev/disk/by-uuid/..." -> "sda1": follows the links of a
// device path (a few hops at most) and gives the kernel name it ends at.
std::string resolveDeviceName(const SysRoot& root, std::string path) {
  for (int hop = 0; hop < 8; ++hop) {
    auto target = root.readLink(path);
    if (!target) break;
    path = (!target->empty() && target->front() == '/') ? *target : lexicalParent(path) + "/" + *target;
  }
  return baseName(path);
}

// The block device a mount comes from, or nullptr for pseudo and network file systems.
const BlockDevice* blockOfMount(const SysRoot& root, const BlockIndex& index, const MountEntry& mount) {
  if (auto it = index.nameByNumber.find(mount.majorMinor); it != index.nameByNumber.end()) {
    return index.find(it->second);
  }
  // Some file systems (btrfs) report an anonymous device number; their source names the device.
  if (mount.source.rfind("/dev/", 0) == 0) return index.find(resolveDeviceName(root, mount.source));
  return nullptr;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Devices that hold no user storage of their own: snap and image loops, RAM disks, compressed swap.
bool isVirtualStore(const std::string& disk) {
  return startsWith(disk, "loop") || startsWith(disk, "ram") || startsWith(disk, "zram");
}

bool isFloppy(const std::string& disk) { return startsWith(disk, "fd"); }
bool isOptical(const std::string& disk) { return startsWith(disk, "sr"); }

// Removable media: the kernel's removable flag, anything attached over USB, SD cards in a
// card reader; a device-mapper or RAID volume is removable when a disk beneath it is. Each disk
// is judged once.
class RemovableDisks {
 public:
  RemovableDisks(const SysRoot& root, const BlockIndex& index) : root_(root), index_(index) {}

  bool operator()(const std::string& disk) {
    if (auto known = verdicts_.find(disk); known != verdicts_.end()) return known->second;
    verdicts_[disk] = false;  // a loop in the stacking ends here
    const bool removable = ownFlags(disk) || anySlaveRemovable(disk);
    verdicts_[disk] = removable;
    return removable;
  }

 private:
  bool ownFlags(const std::string& disk) const {
    const std::string folder = "/sys/block/" + disk;
    if (root_.readInteger(folder + "/removable").value_or(0) == 1) return true;
    if (auto target = root_.readLink(folder); target && target->find("/usb") != std::string::npos) return true;
    return startsWith(disk, "mmcblk") && root_.readLine(folder + "/device/type").value_or("") == "SD";
  }

  bool anySlaveRemovable(const std::string& disk) {
    auto slaves = index_.slavesOf.find(disk);
    if (slaves == index_.slavesOf.end()) return false;
    for (const std::string& slave : slaves->second) {
      // A slave may be a partition ("sdb1"); its disk is what counts.
      const std::string slaveDisk = index_.diskOf(slave);
      if (slaveDisk != disk && (*this)(slaveDisk)) return true;
    }
    return false;
  }

  const SysRoot& root_;
  const BlockIndex& index_;
  std::map<std::string, bool> verdicts_;
};

// "sr10" sorts after "sr2".
bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
      const std::string ta = za == std::string::npos ? "" : na.substr(za);
      const std::string tb = zb == std::string::npos ? "" : nb.substr(zb);
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

Drive makeDrive(const BlockDevice& device, DriveType type, const MountEntry* mount) {
  Drive drive;
  drive.type = type;
  drive.blockName = device.name;
  drive.diskName = device.disk;
  drive.device = "/dev/" + device.name;
  if (mount != nullptr) {
    drive.mountPoint = mount->mountPoint;
    drive.fileSystem = mount->fileSystem;
    drive.readOnly = mount->readOnly;
  }
  return drive;
}

}  // namespace

DriveMap DriveMap::build(const SysRoot& root) {
  const BlockIndex index(root);
  const std::vector<MountEntry> mounts = readMounts(root);

  // The mount that stands for each block device: the root file system's own mount, else the
  // first mount of the whole file system. A mount of a sub-folder (a bind mount of a folder or
  // a single file) is no drive of its own, except a btrfs subvolume, which is a file system to
  // its user. Devices keep the order of their first mount.
  std::vector<std::string> order;
  std::map<std::string, const MountEntry*> chosen;
  std::string rootDevice;
  for (const MountEntry& mount : mounts) {
    const BlockDevice* device = blockOfMount(root, index, mount);
    if (device == nullptr) {
      if (mount.mountPoint == "/") rootDevice.clear();  // a later pseudo root hides the earlier one
      continue;
    }
    const bool isRoot = mount.mountPoint == "/";
    const bool wholeFileSystem = mount.fsRoot == "/" || mount.fileSystem == "btrfs" || isRoot;
    if (!wholeFileSystem) continue;
    if (!isRoot && isVirtualStore(device->disk)) continue;
    if (isRoot) rootDevice = device->name;
    auto [it, inserted] = chosen.try_emplace(device->name, &mount);
    if (inserted) {
      order.push_back(device->name);
    } else if (isRoot) {
      it->second = &mount;
    }
  }

  std::vector<Drive> floppies, fixed, removable, optical;
  for (const auto& [name, device] : index.byName) {
    if (name == device.disk && isFloppy(name)) floppies.push_back(makeDrive(device, kDriveRemovable, nullptr));
    if (name == device.disk && isOptical(name)) optical.push_back(makeDrive(device, kDriveCdRom, nullptr));
  }
  const auto byName = [](const Drive& a, const Drive& b) { return naturalLess(a.blockName, b.blockName); };
  std::sort(floppies.begin(), floppies.end(), byName);
  std::sort(optical.begin(), optical.end(), byName);
  // A system booted from a disc keeps it as C: only.
  std::erase_if(optical, [&](const Drive& drive) { return drive.blockName == rootDevice; });
  const auto attachMount = [&](std::vector<Drive>& list, const std::string& name, const MountEntry* mount) {
    for (Drive& drive : list) {
      if (drive.blockName == name) {
        drive.mountPoint = mount->mountPoint;
        drive.fileSystem = mount->fileSystem;
        drive.readOnly = mount->readOnly;
        return true;
      }
    }
    return false;
  };

  // Removable disks come from the block devices, mounted or not, so that their letters, and
  // those of the CD/DVD drives after them, do not move when a medium is mounted: one drive per
  // partition of each removable disk (the whole disk when it has none), in name order. A mounted
  // volume stacked on such a partition (an encrypted stick) stands in the partition's place.
  RemovableDisks isRemovable(root, index);
  std::map<std::string, std::vector<std::string>> partitionsOf;
  for (const auto& [name, device] : index.byName) {
    if (name != device.disk) partitionsOf[device.disk].push_back(name);
  }
  std::set<std::string> placed;
  for (const auto& [name, device] : index.byName) {
    if (name != device.disk || isFloppy(name) || isOptical(name) || isVirtualStore(name) || index.isStacked(name)) {
      continue;
    }
    if (!isRemovable(name)) continue;
    std::vector<std::string> parts = partitionsOf[name];
    std::sort(parts.begin(), parts.end(), naturalLess);
    if (parts.empty()) parts.push_back(name);
    for (const std::string& part : parts) {
      // The first mounted device of the stack that starts at this partition.
      std::string shown = part;
      bool carriesRoot = part == rootDevice;
      std::set<std::string> seen{part};
      for (std::string at = part; !chosen.count(at);) {
        auto holder = index.holderOf.find(at);
        if (holder == index.holderOf.end() || !seen.insert(holder->second).second) break;
        at = holder->second;
        carriesRoot = carriesRoot || at == rootDevice;
        if (chosen.count(at)) shown = at;
      }
      if (carriesRoot) continue;  // the system drive is C:
      auto mount = chosen.find(shown);
      removable.push_back(makeDrive(*index.find(shown), kDriveRemovable, mount == chosen.end() ? nullptr : mount->second));
      placed.insert(shown);
    }
  }

  // The system drive is C: whatever carries it.
  if (!rootDevice.empty()) fixed.push_back(makeDrive(*index.find(rootDevice), kDriveFixed, chosen[rootDevice]));
  for (const std::string& name : order) {
    if (name == rootDevice || placed.count(name) != 0) continue;
    const BlockDevice& device = *index.find(name);
    const MountEntry* mount = chosen[name];
    if (isFloppy(device.disk)) {
      attachMount(floppies, device.disk, mount);
    } else if (isOptical(device.disk)) {
      attachMount(optical, device.disk, mount);
    } else if (isRemovable(device.disk)) {
      removable.push_back(makeDrive(device, kDriveRemovable, mount));  // stacked deeper than the list reaches
    } else {
      fixed.push_back(makeDrive(device, kDriveFixed, mount));
    }
  }

  DriveMap map;
  // A: and B: belong to floppies, present or not.
  for (size_t i = 0; i < floppies.size() && i < 2; ++i) {
    floppies[i].index = static_cast<int32_t>(i);
    map.drives_.push_back(floppies[i]);
  }
  int32_t next = 2;
  for (auto* group : {&fixed, &removable, &optical}) {
    for (Drive& drive : *group) {
      if (next >= 26) break;
      drive.index = next++;
      map.drives_.push_back(drive);
    }
  }
  for (Drive& drive : map.drives_) drive.letter = static_cast<char>('A' + drive.index);
  return map;
}

std::optional<Drive> DriveMap::byLetter(char letter) const {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Drive& drive : drives_) {
    if (drive.letter == upper) return drive;
  }
  return std::nullopt;
}

std::optional<Drive> DriveMap::byIndex(int32_t index) const {
  for (const Drive& drive : drives_) {
    if (drive.index == index) return drive;
  }
  return std::nullopt;
}

std::vector<Drive> DriveMap::ofType(DriveType type) const {
  std::vector<Drive> result;
  for (const Drive& drive : drives_) {
    if (drive.type == type) result.push_back(drive);
  }
  return result;
}

uint32_t DriveMap::maskOf(DriveType type) const {
  uint32_t mask = 0;
  for (const Drive& drive : drives_) {
    if (drive.type == type) mask |= 1u << drive.index;
  }
  return mask;
}

}  // namespace hvx::platform
