#include "desk/main/user_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/rename_if_free.h"
#include "runtime/clock.h"

namespace hvx::desk {
namespace {

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::optional<std::string> notRegularFileReason(const std::string& path) {
  platform::RegularFileFailure failure;
  if (platform::isRegularFile(path, &failure)) return std::nullopt;
  // Nothing there yet: the file is made when it is first written. A link that leads nowhere is
  // something there, and not a regular file.
  if (platform::isNothingThere(failure)) return std::nullopt;
  return platform::regularFileProblem("it", failure);
}

MovedAside moveAside(const std::string& path, const struct stat* expected) {
  const DateTime now = clock().now();
  const std::string day = std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day);
  const std::string time = twoDigits(now.hour) + twoDigits(now.minute) + twoDigits(now.second);
  MovedAside result;
  for (int n = 0; n < kSetAsideNames; ++n) {
    const std::string name =
        path + ".bad-" + day + (n > 0 ? "-" + time : "") + (n > 1 ? "-" + std::to_string(n) : "");
    switch (platform::renameIfFree(AT_FDCWD, path, AT_FDCWD, name, result.whyNot)) {
      case platform::RenameIfFree::kNameTaken:
        continue;
      case platform::RenameIfFree::kNoSafeWay:
      case platform::RenameIfFree::kFailed:
        return result;
      case platform::RenameIfFree::kRenamed:
        break;
    }
    struct stat moved {};
    if (expected && (::lstat(name.c_str(), &moved) != 0 || !platform::sameNode(moved, *expected))) {
      // Not what the caller judged: it goes back where it stood, unless that name is taken again.
      std::string ignored;
      result.whyNot = "it changed while it was being moved";
      if (platform::renameIfFree(AT_FDCWD, name, AT_FDCWD, path, ignored) != platform::RenameIfFree::kRenamed) {
        result.whyNot += "; what stood there now is at " + name;
      }
      return result;
    }
    result.to = name;
    return result;
  }
  result.whyNot = "no free name is left beside it";
  return result;
}

}  // namespace hvx::desk
