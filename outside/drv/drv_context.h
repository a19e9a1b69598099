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
//
// A kernel may also overlap one whole transfer with its own work: startTransfer, then work,
// then finishTransfer, which gives what readFully/writeFully would (bytes moved, fewer only at
// the end of a file when reading, or -1 with errno). Here the transfer runs at once, through
// readAt/writeAt; OverlappedIo runs it in the background.
class BlockIo {
 public:
  enum class Direction { kRead, kWrite };

  virtual ~BlockIo() = default;
  virtual ssize_t readAt(int fd, void* buffer, size_t length, off_t offset);
  virtual ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset);

  // The buffer must stay alive and untouched until finishTransfer returns.
  virtual void startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset);
  virtual ssize_t finishTransfer();
  bool transferPending() const { return pending_; }

 protected:
  void setPending(bool pending) { pending_ = pending; }

 private:
  bool pending_ = false;
  ssize_t result_ = 0;
  int error_ = 0;
};

// Finishes a started transfer when a kernel leaves early, before its buffer goes away.
class TransferGuard {
 public:
  explicit TransferGuard(BlockIo& io) : io_(io) {}
  ~TransferGuard() {
    if (io_.transferPending()) io_.finishTransfer();
  }
  TransferGuard(const TransferGuard&) = delete;
  TransferGuard& operator=(const TransferGuard&) = delete;

 private:
  BlockIo& io_;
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
