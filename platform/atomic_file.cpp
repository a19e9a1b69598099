#include "platform/atomic_file.h"

#include <fcntl.h>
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

bool fail(std::string* error, const std::string& what, const std::string& why) {
  if (error != nullptr) *error = "Cannot write " + what + ": " + why;
  return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error, AtLink atLink) {
  SaveTarget destination;
  if (!judgeSaveTarget(path, atLink, destination, error)) return false;
  const UniqueFd& folder = destination.folder;
  const std::string& what = destination.shown;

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
