#pragma once
// A drive's device opened for reading only, direct where the device allows it. Nothing here
// ever writes to a device.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "outside/drv/drv_context.h"

namespace hvx::drv {

// What a failure to open a drive's device means, in words a user can act on; "" when there is
// nothing to add to the system's text. asRoot: the program runs as root, whom the file
// permissions do not stop, so a refusal cannot be mended by joining a group.
std::string deviceOpenHint(int error, bool asRoot);

class DeviceReader {
 public:
  // The failure that ended the constructor, with its errno, for the callers that can do
  // without opening the device.
  struct Failure : DrvFailure {
    Failure(int e, const std::string& text) : DrvFailure(text), error(e) {}
    int error;
  };

  // Opens the drive's device through the system tree (SysRoot::openDevice: inside the tree, a
  // disk image or the disk whose numbers the tree's sysfs gives for the drive), direct where
  // it allows. Throws Failure with a text that names
  // the device and why it could not be opened.
  DeviceReader(const platform::Drive& drive, const platform::SysRoot& root);
  ~DeviceReader();
  DeviceReader(const DeviceReader&) = delete;
  DeviceReader& operator=(const DeviceReader&) = delete;

  // Whether the device path still leads to the device this reader holds, with its size read
  // afresh (a medium may have changed). False when it no longer does or cannot be asked.
  bool stillCurrent();

  int fd() const { return fd_; }
  bool direct() const { return direct_; }
  uint64_t bytes() const { return bytes_; }
  size_t blockBytes() const { return blockBytes_; }

  void dropDirect();

 private:
  [[noreturn]] void fail(int error, const std::string& text);
  bool readSize();
  void fileSize(const struct stat& info);  // of an image file

  platform::SysRoot root_;
  std::string device_;  // the system path ("/dev/sda1"), looked up inside root_
  int fd_ = -1;
  bool direct_ = false;
  bool blockDevice_ = false;
  dev_t rdev_ = 0;     // st_rdev of a block device
  dev_t fileDev_ = 0;  // st_dev and st_ino of an image file
  ino_t inode_ = 0;
  uint64_t bytes_ = 0;
  size_t blockBytes_ = 512;
  bool sizeRead_ = false;
};

// "No disc in drive D:" or "No disk in drive A:".
std::string noMediumText(const platform::Drive& drive);

}  // namespace hvx::drv
