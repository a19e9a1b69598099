#include "hwdesc/id_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/unique_fd.h"

namespace hvx::hwdesc {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
// How long a list must have stood still before one search of it is trusted: more than a tick of
// any file system's clock (ext4 and tmpfs count in jiffies, FAT in two seconds).
constexpr int64_t kStillNanos = 2 * kNanosPerSecond;
// Searches of a list that keeps changing before a look-up gives up on it.
constexpr int kSearchAttempts = 3;

// What tells one version of a list from another: the file itself, its size and its times (the
// change time too, which a copy that keeps the old modification time still moves).
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;   // nanoseconds since the epoch
  int64_t changed = 0;
  bool operator==(const Stamp&) const = default;
};

int64_t nanosOf(const struct timespec& time) { return int64_t{time.tv_sec} * kNanosPerSecond + time.tv_nsec; }

Stamp stampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, nanosOf(info.st_mtim), nanosOf(info.st_ctim)};
}

// Changed so lately that another change within the same tick of the file system's clock would
// have left the stamp as it is.
bool changedLately(const Stamp& stamp) {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  const int64_t since = nanosOf(now) - stamp.changed;
  return since < kStillNanos && since > -kStillNanos;
}

// One opened version of a list, and the answers found in it.
class ListVersion {
 public:
  // Takes `fd` as its own.
  ListVersion(int fd, const Stamp& stamp) : fd_(fd), stamp_(stamp) {}

  const Stamp& stamp() const { return stamp_; }

  // One search, counted only when the file still has the stamp it was opened with and every
  // read found what that stamp promised.
  // `still`: the list has not changed lately, so what the search notes may be kept.
  std::optional<std::string> search(const IdListSearch& search, bool still) const {
    IdListWindow window(fd_.get(), static_cast<uint64_t>(stamp_.size), still ? &notes_ : nullptr);
    std::string found = search(window);
    struct stat after {};
    if (window.failed() || ::fstat(fd_.get(), &after) != 0 || stampOf(after) != stamp_) return std::nullopt;
    return found;
  }

  std::optional<std::string> known(uint64_t key) const {
    std::lock_guard lock(mutex_);
    const auto it = found_.find(key);
    return it == found_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void remember(uint64_t key, const std::string& name) const {
    std::lock_guard lock(mutex_);
    found_.emplace(key, name);
  }

 private:
  platform::UniqueFd fd_;
  Stamp stamp_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<uint64_t, std::string> found_;
  mutable IdListNotes notes_;
};

// The version of the first list of `paths` the tree holds, opened again when the file changed.
std::shared_ptr<const ListVersion> currentVersion(const platform::SysRoot& root, const std::vector<const char*>& paths) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const ListVersion>> opened;   // by the list's real path
  for (const char* path : paths) {
    const platform::UniqueFd node(root.openInside(path, O_PATH));
    struct stat info {};
    if (node.get() < 0 || ::fstat(node.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::lock_guard lock(mutex);
    auto& version = opened[root.path(path)];
    if (version == nullptr || version->stamp() != stampOf(info)) {
      version = nullptr;
      platform::UniqueFd fd(root.openFile(path));
      struct stat openedInfo {};
      if (fd.get() < 0 || ::fstat(fd.get(), &openedInfo) != 0) continue;
      if (openedInfo.st_size <= 0 || static_cast<uint64_t>(openedInfo.st_size) > kMaxIdListBytes) continue;
      version = std::make_shared<const ListVersion>(fd.release(), stampOf(openedInfo));
    }
    return version;
  }
  return nullptr;
}

}  // namespace

bool IdListWindow::load(uint64_t at, size_t need) {
  // A scan that goes on from the window reads ever larger windows; a jump elsewhere (a step of
  // the binary search) reads a small one, as it needs only the next few lines.
  const bool onward = !data_.empty() && at >= start_ && at <= start_ + data_.size();
  span_ = onward ? std::min(span_ * 2, kWindowBytes) : kFirstWindowBytes;
  // From the page that holds `at`: a line that began a little before the end of the last window
  // is then found whole in the next.
  const uint64_t start = at - at % kAlignBytes;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(span_, at - start + need), size_ - start));
  data_.resize(want);
  size_t have = 0;
  while (have < want) {
    const ssize_t got = ::pread(fd_, data_.data() + have, want - have, static_cast<off_t>(start + have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;   // an error, or the file is shorter than it was
    have += static_cast<size_t>(got);
  }
  if (have < want) {
    failed_ = true;
    data_.clear();
    return false;
  }
  start_ = start;
  return true;
}

std::string_view IdListWindow::bytes(uint64_t at, size_t count) {
  if (failed_ || at >= size_) return {};
  count = static_cast<size_t>(std::min<uint64_t>({count, kWindowBytes, size_ - at}));
  if ((at < start_ || at + count > start_ + data_.size()) && !load(at, count)) return {};
  return {data_.data() + (at - start_), count};
}

std::string_view IdListWindow::rest(uint64_t at) {
  if (failed_ || at >= size_) return {};
  if ((at < start_ || at >= start_ + data_.size()) && !load(at, 1)) return {};
  return {data_.data() + (at - start_), static_cast<size_t>(start_ + data_.size() - at)};
}

uint64_t IdListWindow::lineEnd(uint64_t at) {
  while (at < size_) {
    const std::string_view part = rest(at);
    if (part.empty()) break;
    if (const void* end = std::memchr(part.data(), '\n', part.size())) {
      return at + static_cast<uint64_t>(static_cast<const char*>(end) - part.data());
    }
    at += part.size();
  }
  return std::string_view::npos;
}

std::optional<IdListNotes::Span> IdListWindow::noted(uint64_t key) const {
  if (notes_ == nullptr) return std::nullopt;
  std::lock_guard lock(notes_->mutex);
  const auto it = notes_->spans.find(key);
  return it == notes_->spans.end() ? std::nullopt : std::optional<IdListNotes::Span>(it->second);
}

void IdListWindow::note(uint64_t key, IdListNotes::Span span) {
  if (notes_ == nullptr || failed_) return;
  std::lock_guard lock(notes_->mutex);
  notes_->spans.emplace(key, span);
}

std::string searchIdList(const platform::SysRoot& root, const std::vector<const char*>& paths, uint64_t key,
                         const IdListSearch& search) {
  for (int attempt = 0; attempt < kSearchAttempts; ++attempt) {
    const auto version = currentVersion(root, paths);
    if (version == nullptr) return {};
    if (auto known = version->known(key)) return *known;
    const bool still = !changedLately(version->stamp());
    auto found = version->search(search, still);
    if (found && !still && version->search(search, still) != found) found.reset();
    if (!found) continue;   // the list changed while it was searched
    if (still) version->remember(key, *found);
    return *found;
  }
  return {};
}

}  // namespace hvx::hwdesc
