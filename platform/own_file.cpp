/*
 * Deletes a file only after every check is made through one opened parent folder: the folder is
 * opened once, optionally confirmed to lie below the allowed folder by comparing the kernel's name
 * for that descriptor with the allowed folder's resolved path, then the last component is looked
 * at without following a link, checked for type, owner, write bit and identity, and unlinked
 * relative to the same descriptor. isOwnRegularFile makes only the type and owner check, by path.
 */
#include "platform/own_file.h"

#include "platform/paths.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace hvx::platform {
namespace {

std::string realFolder(const std::string& folder) {
  char buffer[PATH_MAX];
  // An unresolvable allowed folder yields "", which below() never accepts, so the deletion is
  // refused as kOutsideFolder.
  if (::realpath(folder.c_str(), buffer) == nullptr) return {};
  return buffer;
}

// The folder of the opened descriptor as the kernel names it.
std::string pathOfFd(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

bool below(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  // The trailing slash keeps a sibling such as "/data/logs2" from passing as below "/data/logs".
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

OwnFileRefusal deleteOwnFile(const std::string& path, const OwnFileCheck& check) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = folderOf(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash, such as "logs/", leaves an empty name and is refused here.
  if (name.empty() || name == "." || name == "..") return OwnFileRefusal::kNotRegular;

  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return OwnFileRefusal::kMissing;
  if (check.insideFolder) {
    const std::string allowed = realFolder(*check.insideFolder);
    if (!below(pathOfFd(dir.get()), allowed)) return OwnFileRefusal::kOutsideFolder;
  }
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW makes a link report as a link, which the S_ISREG test then refuses.
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return OwnFileRefusal::kMissing;
  if (!S_ISREG(st.st_mode)) return OwnFileRefusal::kNotRegular;
  if (st.st_uid != ::geteuid()) return OwnFileRefusal::kNotOwned;
  if (!check.force && (st.st_mode & S_IWUSR) == 0) return OwnFileRefusal::kReadOnly;
  // Device and inode are each compared only when given; either one differing means another file
  // now has the name.
  if ((check.device && *check.device != st.st_dev) || (check.inode && *check.inode != st.st_ino))
    return OwnFileRefusal::kChanged;
  // ENOENT means the file vanished between the checks and the unlink, reported as missing rather
  // than failed.
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0) return errno == ENOENT ? OwnFileRefusal::kMissing : OwnFileRefusal::kFailed;
  return OwnFileRefusal::kNone;
}

bool isOwnRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace hvx::platform
