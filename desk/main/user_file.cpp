#include "desk/main/user_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/clock.h"

namespace hvx::desk {
namespace {

enum class Renamed { kMoved, kNameTaken, kFailed };

// Gives the node under `from` the name `to`, never replacing what bears `to` already; the
// reason in `why` when it fails otherwise than on a taken name.
Renamed renameNoReplace(const std::string& from, const std::string& to, std::string& why) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Renamed::kMoved;
  if (errno == EEXIST) return Renamed::kNameTaken;
  if (errno != EINVAL && errno != ENOSYS) {
    why = std::strerror(errno);
    return Renamed::kFailed;
  }
  // A file system without that rename (some network ones): a second link, which fails on a
  // taken name as well, then the old name goes. Links are not followed: a link gets a second
  // name itself. A folder cannot have two names: it stays.
  struct stat node {};
  if (::lstat(from.c_str(), &node) != 0) {
    why = std::strerror(errno);
    return Renamed::kFailed;
  }
  if (S_ISDIR(node.st_mode)) {
    why = "this file system cannot move it without the risk of replacing another file";
    return Renamed::kFailed;
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return Renamed::kNameTaken;
    why = std::strerror(errno);
    return Renamed::kFailed;
  }
  struct stat linked {}, still {};
  if (::lstat(to.c_str(), &linked) != 0 || ::lstat(from.c_str(), &still) != 0 || !platform::sameNode(linked, still)) {
    // Another node took the old name meanwhile: it is not ours to remove.
    why = "it changed while it was being moved";
    return Renamed::kFailed;
  }
  if (::unlink(from.c_str()) != 0) {
    why = std::strerror(errno);
    ::unlink(to.c_str());   // the second name goes again; the file keeps its first
    return Renamed::kFailed;
  }
  return Renamed::kMoved;
}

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
    switch (renameNoReplace(path, name, result.whyNot)) {
      case Renamed::kNameTaken:
        continue;
      case Renamed::kFailed:
        return result;
      case Renamed::kMoved:
        break;
    }
    struct stat moved {};
    if (expected && (::lstat(name.c_str(), &moved) != 0 || !platform::sameNode(moved, *expected))) {
      // Not what the caller judged: it goes back where it stood, unless that name is taken again.
      std::string ignored;
      result.whyNot = "it changed while it was being moved";
      if (renameNoReplace(name, path, ignored) != Renamed::kMoved) result.whyNot += "; what stood there now is at " + name;
      return result;
    }
    result.to = name;
    return result;
  }
  result.whyNot = "no free name is left beside it";
  return result;
}

}  // namespace hvx::desk
