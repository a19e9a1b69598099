#include "desk/main/user_file.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QString>

#include <cerrno>
#include <cstring>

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

std::string unreadableReason(const platform::RegularFileFailure& failure) {
  if (failure.kind == platform::RegularFileFailure::Kind::kNotRegular) return "it is not a regular file";
  return std::string("it cannot be read (") + std::strerror(failure.error) + ")";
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
