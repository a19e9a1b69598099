#include "desk/main/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QString>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace hvx::desk {

std::optional<std::string> notRegularFileReason(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string("it cannot be looked at (") + std::strerror(errno) + ")";
  }
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return std::nullopt;   // a dangling link: no file yet
  if (!S_ISREG(info.st_mode)) return std::string("it is not a regular file");
  return std::nullopt;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, std::string& reason) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // Checked again on what was opened: the name may have been replaced since it was looked at.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "it is not a regular file";
    return std::nullopt;
  }
  auto content = platform::readAtMost(fd.get(), maxBytes);
  if (!content) reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
  return content;
}

std::string setAsidePath(const std::string& path) {
  const QDateTime now = QDateTime::currentDateTime();
  std::string candidate = path + ".bad-" + now.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  struct stat info {};
  for (int n = 1; ::lstat(candidate.c_str(), &info) == 0 && n < 1000; ++n) {
    candidate = path + ".bad-" + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString() +
                (n > 1 ? "-" + std::to_string(n) : "");
  }
  return candidate;
}

}  // namespace hvx::desk
