#pragma once
// Whether this machine grants a write lease on a file in a folder: a test of what a lease gives
// skips, with this reason, where none can be had (a network file system, leases switched off).
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace hvx::testsupport {

inline bool writeLeaseGranted(const std::string& folder) {
  const std::string probe = folder + "/.lease-probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ::unlink(probe.c_str());
  if (fd < 0) return false;
  const bool granted = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  if (granted) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  return granted;
}

}  // namespace hvx::testsupport
