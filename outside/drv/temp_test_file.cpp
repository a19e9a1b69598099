#include "outside/drv/temp_test_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "outside/drv/drv_context.h"

namespace hvx::drv {
namespace {

std::string randomName() {
  std::random_device device;
  char name[48];
  std::snprintf(name, sizeof name, ".hvxdrv-%08x%08x.tmp", device(), device());
  return name;
}

bool setDirectFlag(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
  return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

// The answers of an O_TMPFILE open that mean "not on this file system or kernel".
bool unnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

TempTestFile::TempTestFile(int folder, const std::string& shownFolder, const std::string& driveLabel,
                           Creation creation) {
  int lastError = 0;
  if (creation == Creation::kAuto) {
    fd_ = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) lastError = errno;
  }
  if (fd_ < 0 && (creation != Creation::kAuto || unnamedUnsupported(lastError))) {
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      const std::string candidate = randomName();
      // O_EXCL: a name clash never opens a file that already exists.
      fd_ = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        // The name goes at once: from here on the file lives only as long as this descriptor.
        if (::unlinkat(folder, candidate.c_str(), 0) != 0) {
          lastError = errno;
          ::close(fd_);
          fd_ = -1;
          break;
        }
      } else {
        lastError = errno;
        if (lastError != EEXIST) break;
      }
    }
  }
  if (fd_ < 0) {
    throw DrvFailure("Cannot create a test file on " + driveLabel + " in " + shownFolder + ": " +
                     systemText(lastError));
  }
  // Switching direct I/O on after creation: an open with O_DIRECT that the file system refuses
  // may already have created the file.
  directCapable_ = setDirectFlag(fd_, true);
  direct_ = directCapable_;
}

TempTestFile::~TempTestFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TempTestFile::useDirect(bool on) {
  if (!directCapable_ || on == direct_) return;
  if (setDirectFlag(fd_, on)) direct_ = on;
}

void TempTestFile::reserve(uint64_t bytes, const std::string& driveLabel) {
  if (bytes == 0 || ::fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0) return;
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    throw DrvFailure("The test file does not fit on " + driveLabel + " (" + systemText(error) + ")");
  }
  // No allocation ahead on this file system (EOPNOTSUPP and the like): the writes allocate.
}

void TempTestFile::syncToMedium(const std::string& driveLabel) {
  if (::fsync(fd_) != 0) {
    throw DrvFailure("Cannot write the test file to " + driveLabel + " (" + systemText(errno) + ")");
  }
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace hvx::drv
