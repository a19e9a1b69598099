#include "platform/file_copy.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hvx::platform {
namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " \"" + path + "\": " + std::strerror(error);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Closes a descriptor and removes the temporary file unless the copy was committed.
class PartialFile {
 public:
  PartialFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int closeNow() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void commit() { committed_ = true; }

 private:
  int fd_;
  std::string path_;
  bool committed_ = false;
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

CopyOutcome copyFileWithProgress(const std::string& source, const std::string& destination,
                                 const CopyProgress& progress, const bool* cancelFlag, size_t chunkBytes) {
  CopyOutcome outcome;
  if (source.empty() || destination.empty()) {
    outcome.error = "No file name given";
    return outcome;
  }
  if (chunkBytes == 0) chunkBytes = 64 * 1024;

  const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    outcome.error = describe("Cannot open the source file", source, errno);
    return outcome;
  }
  struct stat sourceInfo {};
  if (::fstat(in.get(), &sourceInfo) != 0) {
    outcome.error = describe("Cannot read the source file", source, errno);
    return outcome;
  }
  if (!S_ISREG(sourceInfo.st_mode)) {
    outcome.error = "The source \"" + source + "\" is not a file";
    return outcome;
  }
  struct stat destinationInfo {};
  if (::stat(destination.c_str(), &destinationInfo) == 0) {
    if (destinationInfo.st_dev == sourceInfo.st_dev && destinationInfo.st_ino == sourceInfo.st_ino) {
      outcome.error = "The source and the destination are the same file";
      return outcome;
    }
    if (S_ISDIR(destinationInfo.st_mode)) {
      outcome.error = "The destination \"" + destination + "\" is a folder";
      return outcome;
    }
  }

  std::string pattern = destination + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    outcome.error = describe("Cannot write in the folder", folderOf(destination), errno);
    return outcome;
  }
  PartialFile partial(fd, name.data());
  ::fchmod(fd, sourceInfo.st_mode & 07777 & ~S_ISUID & ~S_ISGID);

  const uint64_t total = static_cast<uint64_t>(sourceInfo.st_size);
  const auto shouldStop = [&](uint64_t transferred) {
    if (progress && progress(total, transferred) == CopyDecision::kCancel) return true;
    return cancelFlag != nullptr && *cancelFlag;
  };

  std::vector<char> buffer(chunkBytes);
  if (shouldStop(0)) {
    outcome.cancelled = true;
    outcome.error = "The copy was cancelled";
    return outcome;
  }
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      outcome.error = describe("Cannot read the source file", source, errno);
      return outcome;
    }
    if (got == 0) break;
    if (!writeAll(partial.fd(), buffer.data(), static_cast<size_t>(got))) {
      outcome.error = describe("Cannot write the destination file", destination, errno);
      return outcome;
    }
    outcome.bytesCopied += static_cast<uint64_t>(got);
    if (shouldStop(outcome.bytesCopied)) {
      outcome.cancelled = true;
      outcome.error = "The copy was cancelled";
      return outcome;
    }
  }
  // A full disk or a network share may only report its failure when the file is closed.
  if (partial.closeNow() != 0) {
    outcome.error = describe("Cannot write the destination file", destination, errno);
    return outcome;
  }
  if (::rename(partial.path().c_str(), destination.c_str()) != 0) {
    outcome.error = describe("Cannot create the destination file", destination, errno);
    return outcome;
  }
  partial.commit();
  outcome.ok = true;
  return outcome;
}

}  // namespace hvx::platform
