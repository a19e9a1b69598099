#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

std::atomic<unsigned> g_counter{0};

// Links followed before the name is taken for a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

// The file a write lands in, as a name inside a folder held open: the temporary file and the
// rename are made in the folder that was looked at, whatever happens to its path meanwhile.
struct Destination {
  int folder = -1;           // a path-only descriptor, owned by the caller
  std::string name;
  bool exists = false;       // a regular file stands there now
  struct stat existing {};
  std::string shown;         // how the messages name the file
};

bool fail(std::string* error, const std::string& what, const std::string& why) {
  if (error != nullptr) *error = "Cannot write " + what + ": " + why;
  return false;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The name after the last slash, and the folder before it ("." when there is none).
std::string splitName(const std::string& path, std::string& folder) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    return path;
  }
  folder = slash == 0 ? "/" : path.substr(0, slash);
  return path.substr(slash + 1);
}

// The absolute path of a folder held open, for messages; `fallback` where /proc cannot say.
std::string folderPath(int folder, const std::string& fallback) {
  char buffer[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(self.c_str(), buffer, sizeof buffer);
  if (length <= 0 || buffer[0] != '/' || static_cast<size_t>(length) == sizeof buffer) return fallback;
  return std::string(buffer, static_cast<size_t>(length));
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Where a write to `path` lands: the regular file there, or a new one under the name; with
// kWriteItsTarget the file at the end of the links. Refused, with the reason in `error`, when
// that is no regular file, when a link leads nowhere, or when a folder on the way cannot be had.
bool findDestination(const std::string& path, AtLink atLink, Destination& found, std::string* error) {
  UniqueFd linkFolder(-1);   // the folder of the last link followed: its target is read from there
  std::string current = path;
  std::string shown = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    const bool followed = links > 0;
    const auto what = [&] { return followed ? quoted(shown) + " (where " + quoted(path) + " leads)" : quoted(path); };
    const auto leadsNowhere = [&] {
      return fail(error, quoted(path), "it is a link that leads nowhere (" + quoted(shown) + " does not exist)");
    };
    std::string folderName;
    const std::string name = splitName(current, folderName);
    if (name.empty() || name == "." || name == "..") return fail(error, what(), std::strerror(EISDIR));
    const int base = linkFolder.get() >= 0 ? linkFolder.get() : AT_FDCWD;
    UniqueFd folder(::openat(base, folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
      const int number = errno;
      if (followed && number == ENOENT) return leadsNowhere();
      return fail(error, what(), std::strerror(number));
    }
    if (followed) shown = joined(folderPath(folder.get(), folderName), name);
    struct stat looked {};
    if (::fstatat(folder.get(), name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) != 0) {
      const int number = errno;
      if (number != ENOENT) return fail(error, what(), std::strerror(number));
      if (followed) return leadsNowhere();
      found = {folder.release(), name, false, {}, path};
      return true;
    }
    if (S_ISLNK(looked.st_mode) && atLink == AtLink::kWriteItsTarget) {
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(folder.get(), name.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) == sizeof target) {
        const int number = length < 0 ? errno : ENAMETOOLONG;
        return fail(error, what(), std::strerror(number));
      }
      current.assign(target, static_cast<size_t>(length));
      shown = current.front() == '/' ? current : joined(folderPath(folder.get(), folderName), current);
      linkFolder.reset(folder.release());
      continue;
    }
    if (S_ISLNK(looked.st_mode)) {   // kReplaceIt: the link goes, its target is not touched
      found = {folder.release(), name, false, {}, path};
      return true;
    }
    if (!S_ISREG(looked.st_mode)) {
      return fail(error, what(), regularFileProblem("it", {RegularFileFailure::Kind::kNotRegular, ENODEV}));
    }
    found = {folder.release(), name, true, looked, followed ? shown : path};
    return true;
  }
  return fail(error, quoted(path), std::strerror(ELOOP));
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error, AtLink atLink) {
  if (path.empty()) return fail(error, quoted(path), std::strerror(ENOENT));
  Destination destination;
  if (!findDestination(path, atLink, destination, error)) return false;
  const UniqueFd folder(destination.folder);
  const std::string what =
      destination.shown == path ? quoted(path) : quoted(destination.shown) + " (where " + quoted(path) + " leads)";

  // Created like any new file (0666 less the umask), so a new file gets the usual mode.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = destination.name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1));
    fd = ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int number = errno;
    return fail(error, what, std::strerror(number));
  }

  int number = 0;
  if (destination.exists) {
    // The owner where this process may give it (root, or a group it belongs to); the mode
    // after it, since a change of owner clears the set-id bits.
    const struct stat& old = destination.existing;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) number = errno;
  }
  if (number == 0 && !writeAll(fd, content)) number = errno;
  if (number == 0 && ::fsync(fd) != 0) number = errno;
  if (::close(fd) != 0 && number == 0) number = errno;
  if (number == 0 && ::renameat(folder.get(), temporary.c_str(), folder.get(), destination.name.c_str()) != 0) {
    number = errno;
  }
  if (number != 0) {
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return fail(error, what, std::strerror(number));
  }
  return true;
}

}  // namespace hvx::platform
