#include "platform/file_copy.h"

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace hvx::platform {
namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " \"" + path + "\": " + std::strerror(error);
}

// The test's own copy: a file nobody else has a name for. Made unnamed where the file system
// allows; elsewhere (some network file systems) under a fresh name beside the destination,
// created exclusively and unlinked at once. A name that could not be unlinked at once is
// removed when the copy is dropped.
class ScratchCopy {
 public:
  ScratchCopy() = default;
  ~ScratchCopy() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;

  // False, with errno, when the folder takes no new file.
  bool create(const std::string& folder, const std::string& destination) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    // Only a file system without unnamed files takes the named way; any other refusal
    // (no such folder, no permission, a full disk) is the answer.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    std::string pattern = destination + ".copy-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);   // O_CREAT | O_EXCL: never an existing file
    if (fd_ < 0) return false;
    if (::unlink(name.data()) != 0) name_ = name.data();
    return true;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string name_;   // set only while the copy still has a name in the folder
};

// Reads up to `size` bytes at `offset`, fewer only at the end of the file; -1 on an error.
ssize_t readAt(int fd, char* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

CopyOutcome cancelled(CopyOutcome outcome) {
  outcome.cancelled = true;
  outcome.error = "The copy was cancelled";
  return outcome;
}

}  // namespace

CopyOutcome testFileCopy(const std::string& source, const std::string& destination, const CopyProgress& progress,
                         const bool* cancelFlag, size_t chunkBytes, const CopyCheckpoint& whileComparing) {
  CopyOutcome outcome;
  if (source.empty() || destination.empty()) {
    outcome.error = "No file name given";
    return outcome;
  }
  if (chunkBytes == 0) chunkBytes = 64 * 1024;

  // Only a regular file is opened, so a pipe or a device put in the source's place is never
  // read nor waited on.
  RegularFileFailure failure;
  const UniqueFd in(openRegularFile(source, O_RDONLY, &failure));
  if (failure.kind == RegularFileFailure::Kind::kNotRegular) {
    outcome.error = "The source \"" + source + "\" is not a file";
    return outcome;
  }
  if (in.get() < 0) {
    outcome.error = describe("Cannot open the source file", source, failure.error);
    return outcome;
  }
  struct stat sourceInfo {};
  if (::fstat(in.get(), &sourceInfo) != 0) {
    outcome.error = describe("Cannot read the source file", source, errno);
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

  const std::string folder = folderOf(destination);
  ScratchCopy copy;
  if (!copy.create(folder, destination)) {
    outcome.error = describe("Cannot write in the folder", folder, errno);
    return outcome;
  }

  const uint64_t total = static_cast<uint64_t>(sourceInfo.st_size);
  const auto stopAfterProgress = [&](uint64_t transferred) {
    if (progress && progress(total, transferred) == CopyDecision::kCancel) return true;
    return cancelFlag != nullptr && *cancelFlag;
  };
  const auto stopWhileComparing = [&] {
    if (whileComparing && whileComparing() == CopyDecision::kCancel) return true;
    return cancelFlag != nullptr && *cancelFlag;
  };

  // The copy.
  std::vector<char> buffer(chunkBytes);
  if (stopAfterProgress(0)) return cancelled(outcome);
  for (;;) {
    const ssize_t got = readAt(in.get(), buffer.data(), buffer.size(), outcome.bytesCopied);
    if (got < 0) {
      outcome.error = describe("Cannot read the source file", source, errno);
      return outcome;
    }
    if (got == 0) break;
    if (!writeAll(copy.fd(), std::string_view(buffer.data(), static_cast<size_t>(got)))) {
      outcome.error = describe("Cannot write the copy in the folder", folder, errno);
      return outcome;
    }
    outcome.bytesCopied += static_cast<uint64_t>(got);
    if (stopAfterProgress(outcome.bytesCopied)) return cancelled(outcome);
  }
  // A full disk or a network share may report a failed write only when the data is flushed.
  if (::fdatasync(copy.fd()) != 0) {
    outcome.error = describe("Cannot write the copy in the folder", folder, errno);
    return outcome;
  }
  // Drop the written pages, so the comparison reads what the storage really holds.
  ::posix_fadvise(copy.fd(), 0, 0, POSIX_FADV_DONTNEED);

  // The comparison: the copy read back, chunk by chunk, against the source read again.
  std::vector<char> original(chunkBytes);
  for (uint64_t offset = 0;;) {
    if (stopWhileComparing()) return cancelled(outcome);
    const ssize_t want = readAt(in.get(), original.data(), original.size(), offset);
    const ssize_t got = readAt(copy.fd(), buffer.data(), buffer.size(), offset);
    if (want < 0) {
      outcome.error = describe("Cannot read the source file", source, errno);
      return outcome;
    }
    if (got < 0) {
      outcome.error = describe("Cannot read the copy back in the folder", folder, errno);
      return outcome;
    }
    const size_t common = static_cast<size_t>(std::min(want, got));
    size_t at = 0;
    while (at < common && original[at] == buffer[at]) ++at;
    if (at < common || want != got) {
      outcome.error = "The copy in the folder \"" + folder + "\" differs from the source at byte " +
                      std::to_string(offset + at);
      return outcome;
    }
    if (got == 0) break;
    offset += static_cast<uint64_t>(got);
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace hvx::platform
