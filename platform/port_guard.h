#pragma once
// What keeps a serial port out of bounds for our probes and tests, and the locks they take
// while they talk to one. A port is left alone when it is the system console, the terminal of
// a session, open in another program, or locked by one (a UUCP lock file in /run/lock or
// /var/lock, or an advisory lock on the device). Everything is read through a SysRoot, so
// fixture trees can show each case; a device node of a fixture tree is a device of this
// machine, so the machine's own consoles and processes count for it too.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/sysroot.h"

namespace hvx::platform {

// The device numbers of the virtual consoles, /dev/tty and /dev/console.
bool isConsoleDevice(dev_t number);
// Those, and every device the kernel uses as a console, by number: the numbers /proc/consoles
// gives, the consoles /sys/class/tty/console/active names, and the device /dev/console is, as
// the tree shows them; for a fixture tree also this machine's own (a node in the tree is a
// device of this machine). A ttyS0 console (4:64) is known whatever name or link leads to it.
bool isConsoleDevice(const SysRoot& root, dev_t number);

// Opens the port at `device` (its path in the tree) with `flags` for a probe or test: resolved
// inside the root, without waiting, never as the controlling terminal, and only when it is a
// character device that is no console and whose numbers are those the tree's sysfs gives for
// the port's name (/sys/class/tty/<name>/dev; a pseudo-terminal, which sysfs never lists, by
// its numbers alone), all looked at before it is opened. The port that was opened is then
// judged by its own numbers: when another process holds it (a port swapped in under the name
// after it was claimed), it is closed again with nothing written to it. -1 with the reason in
// `refusal` ("COM1 is the system console", "COM1 (/dev/ttyS0) is not a serial port", "COM1 is
// in use by another program (...)"), errno kept from the failing call (EBUSY when held).
// `failure` (when given) receives why it was not opened.
enum class PortOpenFailure { kNone, kConsole, kNotAPort, kHeld, kSystem };
int openPort(const SysRoot& root, const std::string& device, const std::string& portName, int flags,
             std::string& refusal, PortOpenFailure* failure = nullptr);

// Why the port must not be opened, in words that name it ("COM1 is the system console");
// nullopt when it is free. `device` is its path in the tree ("/dev/ttyS0"), `portName` the
// name a user knows it by ("COM1").
std::optional<std::string> portRefusal(const SysRoot& root, const std::string& device, const std::string& portName);

// A port held for a probe or test: its UUCP lock file (where the tree's lock folder can be
// written; made and removed inside the tree, never through a link out of it) and, once the port
// is open, an advisory lock on it. The lock file is removed when the claim ends, and only when
// it is still the file this claim made and holds its number; it is read like every file of the
// tree (SysRoot::openFile), so whatever else stands under its name then is never opened.
class PortClaim {
 public:
  // Checks the port (portRefusal) and takes its lock file; nullopt with the reason in
  // `refusal` when the port is not free.
  static std::optional<PortClaim> take(const SysRoot& root, const std::string& device, const std::string& portName,
                                       std::string& refusal);
  PortClaim(PortClaim&& other) noexcept;
  PortClaim& operator=(PortClaim&&) = delete;
  PortClaim(const PortClaim&) = delete;
  ~PortClaim();

  // The advisory lock on the opened port `fd`; false with the reason when another holds it.
  bool lockOpened(int fd, std::string& refusal) const;
  // The lock file this claim wrote, as a path of the tree ("/run/lock/LCK..ttyS0"); empty when
  // there is none.
  const std::string& lockFile() const { return lockFile_; }

 private:
  // What identifies the lock file this claim made: its file system and inode.
  struct MadeFile {
    dev_t device = 0;
    ino_t inode = 0;
  };
  PortClaim(const SysRoot& root, std::string portName) : root_(root), portName_(std::move(portName)) {}
  PortClaim(const SysRoot& root, std::string portName, int lockFolder, std::string lockName, std::string lockFile,
            MadeFile made)
      : root_(root), portName_(std::move(portName)), lockFolder_(lockFolder), lockName_(std::move(lockName)),
        lockFile_(std::move(lockFile)), made_(made) {}
  // Whether the lock file is still the one this claim made, holding this process's number.
  bool lockFileIsOurs() const;

  SysRoot root_;
  std::string portName_;
  int lockFolder_ = -1;   // the lock folder of the tree, held open: the file is made and removed in it
  std::string lockName_;  // "LCK..ttyS0"
  std::string lockFile_;
  MadeFile made_;
};

}  // namespace hvx::platform
