#include "platform/open_in_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace hvx::platform {
namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

// Tries of openat2 that a concurrent rename or mount may spoil before the walk takes over.
constexpr int kRacedLookupAttempts = 8;

std::atomic<bool> g_noOpenat2{false};

void splitInto(std::deque<std::string>& pending, std::string_view path, bool front) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (front) {
    pending.insert(pending.begin(), parts.begin(), parts.end());
  } else {
    pending.insert(pending.end(), parts.begin(), parts.end());
  }
}

// Folders opened so far, the root at the bottom; all but the root are ours to close.
class FolderStack {
 public:
  explicit FolderStack(int rootFd) : fds_{rootFd} {}
  ~FolderStack() {
    for (size_t i = 1; i < fds_.size(); ++i) ::close(fds_[i]);
  }
  int top() const { return fds_.back(); }
  void push(int fd) { fds_.push_back(fd); }
  void pop() {
    if (fds_.size() > 1) {
      ::close(fds_.back());
      fds_.pop_back();
    }
  }
  void toRoot() {
    while (fds_.size() > 1) pop();
  }

 private:
  std::vector<int> fds_;
};

}  // namespace

int openInRootByWalk(int rootFd, std::string_view relative, int flags) {
  std::deque<std::string> pending;
  splitInto(pending, relative, false);
  FolderStack folders(rootFd);
  int links = 0;
  if (pending.empty()) return ::openat(rootFd, ".", flags | O_CLOEXEC);
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") {
      if (pending.empty()) return ::openat(folders.top(), ".", flags | O_CLOEXEC);
      continue;
    }
    if (name == "..") {
      folders.pop();
      if (pending.empty()) return ::openat(folders.top(), ".", flags | O_CLOEXEC);
      continue;
    }
    const bool last = pending.empty();
    int fd = -1;
    if (last) {
      // The target itself, unless it is a link (ELOOP with O_NOFOLLOW).
      fd = ::openat(folders.top(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) return fd;
      // A link refuses O_NOFOLLOW with ELOOP (ENOTDIR when a folder was asked for).
      if (errno != ELOOP && errno != EMLINK && errno != ENOTDIR) return -1;
    }
    fd = ::openat(folders.top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t length = ::readlinkat(fd, "", target, sizeof target);
      ::close(fd);
      if (length < 0) return -1;
      if (static_cast<size_t>(length) == sizeof target || ++links > kMaxLinks) {
        errno = ELOOP;
        return -1;
      }
      const std::string_view text(target, static_cast<size_t>(length));
      if (!text.empty() && text.front() == '/') folders.toRoot();
      splitInto(pending, text, true);
      if (pending.empty()) return ::openat(folders.top(), ".", flags | O_CLOEXEC);
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      ::close(fd);
      errno = ENOTDIR;
      return -1;
    }
    folders.push(fd);
  }
  return -1;
}

int openInRoot(int rootFd, std::string_view relative, int flags) {
  if (!g_noOpenat2.load(std::memory_order_relaxed)) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < kRacedLookupAttempts; ++attempt) {
      const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      // A rename or mount anywhere on the machine during a lookup through ".." keeps the
      // kernel from proving the lookup stayed inside the root: it asks for another try.
      if (errno != EAGAIN) break;
    }
    // Raced every time: the walk below gives the answer instead (a race is never "missing").
    if (errno == EAGAIN) return openInRootByWalk(rootFd, relative, flags);
    // Older kernels, or a sandbox that filters the call.
    if (errno != ENOSYS && errno != EPERM) return -1;
    g_noOpenat2.store(true, std::memory_order_relaxed);
  }
  return openInRootByWalk(rootFd, relative, flags);
}

}  // namespace hvx::platform
