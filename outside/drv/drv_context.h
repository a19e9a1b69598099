#pragma once
// What the disk kernels need from the system, behind seams that tests replace.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/drive_map.h"
#include "platform/sysroot.h"

namespace hvx::drv {

// A kernel that cannot do its work throws this; its text is the library's last failure text.
class DrvFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Positioned reads and writes of the kernels. Each call is one system call's worth: it returns
// the bytes moved or -1 with errno set, like pread/pwrite. Tests derive from it to corrupt or
// fail transfers.
class BlockIo {
 public:
  virtual ~BlockIo() = default;
  virtual ssize_t readAt(int fd, void* buffer, size_t length, off_t offset);
  virtual ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset);
};

// Space of the file system that holds a folder, in bytes.
struct FileSystemSpace {
  uint64_t availableBytes = 0;  // to an unprivileged user
  uint64_t totalBytes = 0;
  bool readOnly = false;
};

class SpaceProbe {
 public:
  virtual ~SpaceProbe() = default;
  // nullopt when the folder's file system cannot be asked (errno set).
  virtual std::optional<FileSystemSpace> spaceOf(const std::string& folder) const;
};

struct DrvContext {
  const platform::SysRoot& root;
  BlockIo& io;
  const SpaceProbe& space;
};

// "drive C:" for texts.
std::string driveLabel(const platform::Drive& drive);
// "Permission denied" for an errno value.
std::string systemText(int error);

}  // namespace hvx::drv
