#include "outside/drv/existing_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/test_pattern.h"
#include "outside/drv/transfer.h"

namespace hvx::drv {
namespace fs = std::filesystem;
namespace {

// A medium with a huge tree is not walked to its end.
constexpr int kMaxEntriesVisited = 200000;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ExistingData ExistingData::collect(const std::string& mountPoint, uint64_t wantedBytes) {
  ExistingData data;
  struct stat top {};
  if (::stat(mountPoint.c_str(), &top) != 0) return data;
  std::error_code ec;
  fs::recursive_directory_iterator it(mountPoint, fs::directory_options::skip_permission_denied, ec);
  int visited = 0;
  for (; !ec && it != fs::recursive_directory_iterator() && data.size_ < wantedBytes; it.increment(ec)) {
    if (++visited > kMaxEntriesVisited) break;
    struct stat info {};
    const std::string path = it->path().string();
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (info.st_dev != top.st_dev) {
      // Another file system mounted below this one belongs to another drive.
      if (S_ISDIR(info.st_mode)) it.disable_recursion_pending();
      continue;
    }
    if (!S_ISREG(info.st_mode) || info.st_size <= 0 || ::access(path.c_str(), R_OK) != 0) continue;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(info.st_size), wantedBytes - data.size_);
    data.pieces_.push_back(Piece{path, data.size_, take});
    data.size_ += take;
  }
  return data;
}

void ExistingData::readTwiceAndCompare(uint64_t offset, size_t length, BlockIo& io,
                                       const std::string& driveLabel) const {
  const uint64_t end = std::min(size_, offset + length);
  for (const Piece& piece : pieces_) {
    const uint64_t from = std::max(offset, piece.start);
    const uint64_t to = std::min(end, piece.start + piece.length);
    if (from >= to) continue;
    const uint64_t fileOffset = from - piece.start;
    const size_t count = static_cast<size_t>(to - from);

    ReadOnlyFile file(piece.path);
    if (file.fd() < 0) {
      throw DrvFailure("Cannot open " + piece.path + " on " + driveLabel + " (" + systemText(errno) + ")");
    }
    AlignedBuffer first(count), second(count);
    const auto readOnce = [&](AlignedBuffer& into) {
      const ssize_t n = readFully(io, file.fd(), into.data(), count, fileOffset);
      if (n < 0) {
        throw DrvFailure("Read error on " + driveLabel + " in " + piece.path + " (" + systemText(errno) + ")");
      }
      if (static_cast<size_t>(n) != count) {
        throw DrvFailure("Read error on " + driveLabel + " (" + piece.path + " became shorter while it was read)");
      }
    };
    readOnce(first);
    // The second reading must come from the medium, not from the cache the first one filled.
    ::posix_fadvise(file.fd(), static_cast<off_t>(fileOffset), static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    readOnce(second);
    const size_t at = firstDifference(first.data(), second.data(), count);
    if (at != count) {
      throw DrvFailure("Data compare error on " + driveLabel + " (two readings of " + piece.path + " differ at byte " +
                       std::to_string(fileOffset + at) + ")");
    }
  }
}

}  // namespace hvx::drv
