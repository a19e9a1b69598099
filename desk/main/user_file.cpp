#include "desk/main/user_file.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QString>

namespace hvx::desk {

std::optional<std::string> notRegularFileReason(const std::string& path) {
  platform::RegularFileFailure failure;
  if (platform::isRegularFile(path, &failure)) return std::nullopt;
  // Nothing there yet: the file is made when it is first written. A link that leads nowhere is
  // something there, and not a regular file.
  if (platform::isNothingThere(failure)) return std::nullopt;
  return platform::regularFileProblem("it", failure);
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
