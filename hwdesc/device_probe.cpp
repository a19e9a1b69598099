#include "hwdesc/device_probe.h"

#include <algorithm>
#include <limits>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <linux/input.h>
#include <linux/major.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/listed_disk.h"
#include "platform/unique_fd.h"

namespace hvx::hwdesc {
namespace {

// A device node of the tree, read-only: resolved inside the root, opened without waiting and
// never as the controlling terminal, and only when it is the kind expected (a block device for
// a disk, where a fixture tree may hold a plain file; an input device's own character device
// for an input device). A FIFO, or a link to a file or device outside the tree, is never opened.
class ReadOnlyDevice {
 public:
  using Kind = platform::SysRoot::DeviceKind;
  ReadOnlyDevice(const platform::SysRoot& root, const std::string& device, Kind kind,
                 const platform::SysRoot::DeviceCheck& allowed = {})
      : fd_(root.openDevice(device, kind, O_RDONLY, allowed)) {}
  ~ReadOnlyDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyDevice(const ReadOnlyDevice&) = delete;
  ReadOnlyDevice& operator=(const ReadOnlyDevice&) = delete;
  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A disk's node is opened only when it is the disk the tree lists under its name
// (platform::isListedDisk); a regular file, a disk image of a fixture tree, passes.
platform::SysRoot::DeviceCheck listedBlockDevice(const platform::SysRoot& root, const std::string& device) {
  return platform::isListedDisk(root, std::string_view(device).substr(device.rfind('/') + 1));
}

// An input device node has the input devices' own major number. A tree's node under an input
// name with any other number (a console's 4:64 or 5:1) is no input device and is not opened.
bool isInputDevice(const struct stat& node) { return major(node.st_rdev) == INPUT_MAJOR; }

bool isTransient(int error) { return error == EBUSY || error == EAGAIN || error == EIO || error == EINTR; }

}  // namespace

std::optional<Sector> DeviceProbe::readFirstSector(const std::string& device) {
  const auto bytes = readBytes(device, 0, sizeof(Sector));
  if (!bytes || bytes->size() != sizeof(Sector)) return std::nullopt;
  Sector sector{};
  std::copy(bytes->begin(), bytes->end(), sector.begin());
  return sector;
}

std::optional<std::string> LiveDeviceProbe::readBytes(const std::string& device, uint64_t offset, size_t length) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - length) return std::nullopt;
  ReadOnlyDevice disk(root_, device, ReadOnlyDevice::Kind::kBlock, listedBlockDevice(root_, device));
  if (!disk.isOpen()) return std::nullopt;
  std::string bytes(length, '\0');
  size_t filled = 0;
  while (filled < length) {
    const ssize_t got = ::pread(disk.fd(), bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    filled += static_cast<size_t>(got);
  }
  return bytes;
}

FloppyAnswer LiveDeviceProbe::floppyGeometry(const std::string& device) {
  FloppyAnswer answer;
  ReadOnlyDevice drive(root_, device, ReadOnlyDevice::Kind::kBlock, listedBlockDevice(root_, device));
  if (!drive.isOpen()) {
    answer.transient = isTransient(errno);
    return answer;
  }
  floppy_struct format{};
  if (::ioctl(drive.fd(), FDGETPRM, &format) != 0) {
    answer.transient = isTransient(errno);
    return answer;
  }
  if (format.sect == 0 || format.head == 0 || format.track == 0) return answer;   // no medium type known
  FloppyGeometry geometry;
  geometry.cylinders = format.track;
  geometry.heads = format.head;
  geometry.sectorsPerTrack = format.sect;
  geometry.bytesPerSector = 128u << FD_SIZECODE(&format);
  answer.geometry = geometry;
  return answer;
}

std::optional<int> LiveDeviceProbe::cdromDriveStatus(const std::string& device) {
  ReadOnlyDevice drive(root_, device, ReadOnlyDevice::Kind::kBlock, listedBlockDevice(root_, device));
  if (!drive.isOpen()) return std::nullopt;
  const int status = ::ioctl(drive.fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT);
  if (status < 0) return std::nullopt;
  return status;
}

std::optional<VolumeSpace> LiveDeviceProbe::volumeSpace(const std::string& mountPoint) {
  if (mountPoint.empty()) return std::nullopt;
  // A tree's mount points are folders of the tree: the sizes are those of the folder there.
  const platform::UniqueFd folder(root_.openInside(mountPoint, O_PATH));
  struct statvfs info {};
  if (folder.get() < 0 || ::fstatvfs(folder.get(), &info) != 0) return std::nullopt;
  const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  VolumeSpace space;
  space.totalBytes = static_cast<uint64_t>(info.f_blocks) * unit;
  space.freeBytes = static_cast<uint64_t>(info.f_bfree) * unit;
  space.maxNameLength = static_cast<uint32_t>(info.f_namemax);
  return space;
}

void LiveDeviceProbe::sleepMillis(int milliseconds) {
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

std::optional<std::pair<int, int>> LiveDeviceProbe::keyRepeat(const std::string& device) {
  ReadOnlyDevice input(root_, device, ReadOnlyDevice::Kind::kCharacter, isInputDevice);
  if (!input.isOpen()) return std::nullopt;
  unsigned int repeat[2] = {0, 0};
  if (::ioctl(input.fd(), EVIOCGREP, repeat) != 0) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(repeat[0]), static_cast<int>(repeat[1]));
}

std::vector<InterfaceAddress> LiveDeviceProbe::interfaceAddresses() {
  std::vector<InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr) continue;
    char address[INET_ADDRSTRLEN] = {};
    char mask[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, address, sizeof address);
    if (entry->ifa_netmask != nullptr) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr, mask, sizeof mask);
    }
    addresses.push_back({entry->ifa_name, address, mask});
  }
  ::freeifaddrs(list);
  return addresses;
}

}  // namespace hvx::hwdesc
