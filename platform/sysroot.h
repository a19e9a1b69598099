#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <functional>

#include "runtime/export.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::platform {

// Every read of /sys, /proc, /etc, /run and /dev goes through a SysRoot, so tests can point
// it at a fixture tree. The root is "/" unless HVX_SYSROOT names another folder.
// Reads open regular files only and never wait (a FIFO or device in the tree is refused before
// it is opened), and links are resolved inside the root: a tree cannot lead a read out of itself.
class SysRoot {
 public:
  explicit SysRoot(std::string root = "/");

  // The process-wide instance: HVX_SYSROOT or "/". setSystem replaces it (tests);
  // setSystem(nullptr) returns to the default.
  HVX_EXPORT static const SysRoot& system();
  HVX_EXPORT static void setSystem(const SysRoot* replacement);

  const std::string& root() const { return root_; }
  bool isLive() const { return root_ == "/"; }

  // The real path of an absolute system path ("/proc/meminfo" -> "<root>/proc/meminfo").
  std::string path(std::string_view absolute) const;

  // Why this root cannot describe a machine (missing, or without proc/ or sys/); nullopt
  // when it can.
  std::optional<std::string> unusableReason() const;

  // A descriptor of the path opened inside the root with `flags` (O_RDONLY, O_DIRECTORY,
  // O_PATH ...; O_CLOEXEC, O_NOCTTY and O_NONBLOCK are added); -1 with errno on failure.
  int openInside(std::string_view absolute, int flags) const;

  // The kind of node a probe expects to find at a device path.
  enum class DeviceKind {
    kBlock,      // a disk; in a fixture tree a regular file may stand in for it
    kCharacter,  // a port or an input device
  };
  // What a caller may still refuse once the node has been looked at (the system console).
  using DeviceCheck = std::function<bool(const struct stat& node)>;
  // How the node is opened once it has passed the checks.
  enum class DeviceOpening {
    kWithoutWaiting,  // a probe: O_NONBLOCK, so a drive without a medium or a port without carrier opens at once
    kForData,         // a disk read for its data: the kernel's own medium check applies (ENOMEDIUM)
  };
  // A device node of the tree opened with `flags` (O_CLOEXEC and O_NOCTTY are added, and
  // O_NONBLOCK unless `opening` is kForData): resolved inside the root like every other path,
  // looked at before it is opened, and opened only when it is the kind expected and `allowed`
  // (when given) accepts it; the node looked at is the node opened. -1 with errno otherwise:
  // ENODEV when it is not the kind expected (a FIFO, a regular file of the live system, a port
  // where a disk was expected), EPERM when `allowed` refused it. A tree never leads a probe out
  // of itself.
  int openDevice(std::string_view absolute, DeviceKind kind, int flags, const DeviceCheck& allowed = {},
                 DeviceOpening opening = DeviceOpening::kWithoutWaiting) const;

  // A regular file of the tree opened for reading without waiting, looked at through a
  // path-only descriptor first: a FIFO, socket or device is never opened (ENODEV). -1 with
  // errno on failure.
  int openFile(std::string_view absolute) const;

  bool exists(std::string_view absolute) const;
  bool isDirectory(std::string_view absolute) const;

  // Whole file, at most maxBytes; nullopt when it cannot be read.
  std::optional<std::string> readFile(std::string_view absolute, size_t maxBytes = 1 << 20) const;
  // First line without its line end, trimmed of trailing blanks; nullopt when unreadable.
  std::optional<std::string> readLine(std::string_view absolute) const;
  // A file holding one integer (decimal, or hex with 0x); nullopt when unreadable or not a number.
  std::optional<long long> readInteger(std::string_view absolute) const;
  // A sysfs "dev" file ("4:64") as a device number; nullopt when unreadable or of another form.
  std::optional<dev_t> readDeviceNumber(std::string_view absolute) const;

  // Names in a folder (no "." or ".."), sorted; empty when it cannot be read.
  std::vector<std::string> list(std::string_view absolute) const;
  // Target of a symbolic link as stored; nullopt when it is no link.
  std::optional<std::string> readLink(std::string_view absolute) const;
  // Last path component of a link's target ("../../bus/pci/drivers/e1000e" -> "e1000e").
  std::optional<std::string> linkBaseName(std::string_view absolute) const;

 private:
  // The node at `absolute` looked at through a path-only descriptor and reopened through that
  // descriptor with `flags` only once `check` accepts it (0; otherwise the errno to fail with):
  // nothing is opened before it is known, and the node looked at is the node opened.
  int openLookedAt(std::string_view absolute, int flags, const std::function<int(const struct stat&)>& check) const;

  std::string root_;
};

// "4:64" as a device number; nullopt for anything else.
std::optional<dev_t> parseDeviceNumber(std::string_view text);

}  // namespace hvx::platform
