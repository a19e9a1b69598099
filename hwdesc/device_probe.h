#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

struct FloppyGeometry {
  uint64_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t bytesPerSector = 0;
};

struct FloppyAnswer {
  std::optional<FloppyGeometry> geometry;
  bool transient = false;   // the drive was busy or not ready: worth one more try
};

struct VolumeSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;          // all free blocks, also those reserved for root
  uint32_t maxNameLength = 0;
};

using Sector = std::array<uint8_t, 512>;

// One IPv4 address of a network interface, as dotted texts.
struct InterfaceAddress {
  std::string interface;   // "eth0"
  std::string address;     // "192.168.1.20"
  std::string mask;        // "255.255.255.0"
};

// Device queries behind an interface so fixture machines answer them. Devices are named by
// their system path ("/dev/sda") and are only ever opened read-only.
class DeviceProbe {
 public:
  virtual ~DeviceProbe() = default;
  // length bytes of a disk from offset; nullopt without access or when the disk ends before.
  virtual std::optional<std::string> readBytes(const std::string& device, uint64_t offset, size_t length) = 0;
  // The first 512 bytes of a disk; nullopt without access.
  std::optional<Sector> readFirstSector(const std::string& device);
  // The format of the medium in a floppy drive (FDGETPRM).
  virtual FloppyAnswer floppyGeometry(const std::string& device) = 0;
  // CDROM_DRIVE_STATUS (CDS_NO_DISC, CDS_TRAY_OPEN, CDS_DRIVE_NOT_READY, CDS_DISC_OK).
  virtual std::optional<int> cdromDriveStatus(const std::string& device) = 0;
  // statvfs of a mounted file system, its mount point looked up inside the system tree.
  virtual std::optional<VolumeSpace> volumeSpace(const std::string& mountPoint) = 0;
  virtual void sleepMillis(int milliseconds) = 0;
  // The key repeat of an input device (EVIOCGREP): delay and period in milliseconds.
  virtual std::optional<std::pair<int, int>> keyRepeat(const std::string& device) = 0;
  // The IPv4 addresses of every interface (getifaddrs), in the order the kernel gives them.
  virtual std::vector<InterfaceAddress> interfaceAddresses() = 0;
};

// The running machine. Device paths are resolved inside the SysRoot and opened only when they
// are the kind expected (platform::SysRoot::openDevice), so a fixture tree may hold plain files
// in place of disks but never leads a probe to a FIFO or out of itself.
class LiveDeviceProbe final : public DeviceProbe {
 public:
  explicit LiveDeviceProbe(const platform::SysRoot& root) : root_(root) {}
  std::optional<std::string> readBytes(const std::string& device, uint64_t offset, size_t length) override;
  FloppyAnswer floppyGeometry(const std::string& device) override;
  std::optional<int> cdromDriveStatus(const std::string& device) override;
  std::optional<VolumeSpace> volumeSpace(const std::string& mountPoint) override;
  void sleepMillis(int milliseconds) override;
  std::optional<std::pair<int, int>> keyRepeat(const std::string& device) override;
  std::vector<InterfaceAddress> interfaceAddresses() override;

 private:
  const platform::SysRoot& root_;
};

}  // namespace hvx::hwdesc
