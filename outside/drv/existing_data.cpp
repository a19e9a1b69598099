#include "outside/drv/existing_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "outside/drv/aligned_buffer.h"
#include "outside/drv/test_pattern.h"
#include "outside/drv/transfer.h"
#include "platform/open_in_root.h"

namespace hvx::drv {
namespace {

// A medium with a huge tree is not walked to its end.
constexpr int kMaxEntriesVisited = 200000;

// A folder's entries, read from a descriptor of its own.
class FolderEntries {
 public:
  explicit FolderEntries(int folder) : dir_(folder >= 0 ? ::fdopendir(folder) : nullptr) {
    if (dir_ == nullptr && folder >= 0) ::close(folder);
  }
  ~FolderEntries() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;
  bool isOpen() const { return dir_ != nullptr; }
  int fd() const { return ::dirfd(dir_); }
  // The next name, without "." and ".."; nullptr at the end.
  const char* next() {
    while (const dirent* entry = ::readdir(dir_)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") return entry->d_name;
    }
    return nullptr;
  }

 private:
  DIR* dir_;
};

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

ExistingData ExistingData::collect(int mountFolder, const std::string& shownMountPoint, uint64_t wantedBytes) {
  ExistingData data;
  data.shownMountPoint_ = shownMountPoint;
  auto folder = std::make_shared<platform::UniqueFd>(::openat(mountFolder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat top {};
  if (folder->get() < 0 || ::fstat(folder->get(), &top) != 0) return data;
  data.mountFolder_ = folder;
  int visited = 0;
  data.collectIn(::openat(folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "", top.st_dev, wantedBytes,
                 visited);
  return data;
}

// Depth first, each folder's entries in the order the file system gives them, a folder's
// content right after the folder. Each folder is opened from the one above it, never through
// a link.
void ExistingData::collectIn(int folder, const std::string& relative, dev_t device, uint64_t wantedBytes,
                             int& visited) {
  FolderEntries entries(folder);
  if (!entries.isOpen()) return;  // a folder this user may not read is left out
  while (const char* name = entries.next()) {
    if (size_ >= wantedBytes || ++visited > kMaxEntriesVisited) return;
    struct stat info {};
    if (::fstatat(entries.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Another file system mounted below this one belongs to another drive.
    if (info.st_dev != device) continue;
    const std::string path = joined(relative, name);
    if (S_ISDIR(info.st_mode)) {
      collectIn(::openat(entries.fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), path, device,
                wantedBytes, visited);
      continue;
    }
    if (!S_ISREG(info.st_mode) || info.st_size <= 0 || ::faccessat(entries.fd(), name, R_OK, 0) != 0) continue;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(info.st_size), wantedBytes - size_);
    pieces_.push_back(Piece{path, size_, take});
    size_ += take;
  }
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

    const std::string shown = joined(shownMountPoint_, piece.relative);
    // Below the mount folder opened at the start: a link put in on the way leads nowhere else.
    const platform::UniqueFd file(platform::openInRoot(mountFolder_->get(), piece.relative, O_RDONLY | O_NOFOLLOW));
    if (file.get() < 0) {
      throw DrvFailure("Cannot open " + shown + " on " + driveLabel + " (" + systemText(errno) + ")");
    }
    AlignedBuffer first(count), second(count);
    const auto readOnce = [&](AlignedBuffer& into) {
      const ssize_t n = readFully(io, file.get(), into.data(), count, fileOffset);
      if (n < 0) {
        throw DrvFailure("Read error on " + driveLabel + " in " + shown + " (" + systemText(errno) + ")");
      }
      if (static_cast<size_t>(n) != count) {
        throw DrvFailure("Read error on " + driveLabel + " (" + shown + " became shorter while it was read)");
      }
    };
    readOnce(first);
    // The second reading must come from the medium, not from the cache the first one filled.
    ::posix_fadvise(file.get(), static_cast<off_t>(fileOffset), static_cast<off_t>(count), POSIX_FADV_DONTNEED);
    readOnce(second);
    const size_t at = firstDifference(first.data(), second.data(), count);
    if (at != count) {
      throw DrvFailure("Data compare error on " + driveLabel + " (two readings of " + shown + " differ at byte " +
                       std::to_string(fileOffset + at) + ")");
    }
  }
}

}  // namespace hvx::drv
