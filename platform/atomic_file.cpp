#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace hvx::platform {
namespace {

std::atomic<unsigned> g_counter{0};

bool fail(std::string* error, const std::string& what, const std::string& path, int number) {
  if (error != nullptr) *error = what + " \"" + path + "\": " + std::strerror(number);
  return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  if (path.empty()) return fail(error, "Cannot write", path, ENOENT);
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return fail(error, "Cannot write", path, EISDIR);

  // Created like any new file (0666 less the umask), so a new file gets the usual mode.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(error, "Cannot write", path, errno);

  int number = 0;
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) number = errno;
  const char* data = content.data();
  size_t left = content.size();
  while (number == 0 && left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      number = errno;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (number == 0 && ::fsync(fd) != 0) number = errno;
  if (::close(fd) != 0 && number == 0) number = errno;
  if (number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) number = errno;
  if (number != 0) {
    ::unlink(temporary.c_str());
    return fail(error, "Cannot write", path, number);
  }
  return true;
}

}  // namespace hvx::platform
