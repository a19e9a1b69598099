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
// A kernel may also keep whole transfers in flight while it does its own work: startTransfer
// (up to kMaxInFlight at once), then work, then finishTransfer, which ends the oldest started
// transfer and gives what readFully/writeFully would (bytes moved, fewer only at the end of a
// file when reading, or -1 with errno). Here each transfer runs at once, through
// readAt/writeAt; OverlappedIo hands them to the kernel's asynchronous I/O.
class BlockIo {
 public:
  enum class Direction { kRead, kWrite };
  static constexpr size_t kMaxInFlight = 4;

  virtual ~BlockIo() = default;
  virtual ssize_t readAt(int fd, void* buffer, size_t length, off_t offset);
  virtual ssize_t writeAt(int fd, const void* buffer, size_t length, off_t offset);

  // The buffer must stay alive and untouched until its finishTransfer returns. Starting more
  // than kMaxInFlight transfers is a fault of the caller (std::logic_error).
  virtual void startTransfer(Direction direction, int fd, unsigned char* buffer, size_t length, uint64_t offset);
  // Ends the oldest transfer still pending.
  virtual ssize_t finishTransfer();
  size_t transfersPending() const { return pending_; }
  bool transferPending() const { return pending_ > 0; }

 protected:
  void setPending(size_t pending) { pending_ = pending; }

 private:
  struct Outcome {
    ssize_t result;
    int error;
  };
  size_t pending_ = 0;
  Outcome outcomes_[kMaxInFlight] = {};  // of the transfers run at once, oldest at first_
  size_t first_ = 0;
};

// Finishes every started transfer when a kernel leaves early, before their buffers go away.
class TransferGuard {
 public:
  explicit TransferGuard(BlockIo& io) : io_(io) {}
  ~TransferGuard() {
    while (io_.transferPending()) io_.finishTransfer();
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
  // The file system of an open folder (a descriptor, path-only will do, so that the folder
  // asked about is the one opened inside the system tree); nullopt when it cannot be asked
  // (errno set).
  virtual std::optional<FileSystemSpace> spaceOf(int folder) const;
};

class DeviceReader;

// Where the device kernels get a drive's device for reading. Without one they open it afresh
// for each call; the library keeps it open from one seek to the next (DriveSession).
class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // The drive's device, open for reading. Throws DeviceReader::Failure.
  virtual DeviceReader& open(const platform::Drive& drive, const platform::SysRoot& root) = 0;
};

struct DrvContext {
  const platform::SysRoot& root;
  BlockIo& io;
  const SpaceProbe& space;
  DeviceSource* devices = nullptr;
};

// "drive C:" for texts.
std::string driveLabel(const platform::Drive& drive);
// "Permission denied" for an errno value.
std::string systemText(int error);

}  // namespace hvx::drv
