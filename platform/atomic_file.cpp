#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/regular_file.h"
#include "platform/rename_if_free.h"
#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

std::atomic<unsigned> g_counter{0};

constexpr char kKeptTheOther[] =
    "another program made a file under that name meanwhile; it was kept and nothing was written";

bool fail(std::string* error, const std::string& what, const std::string& why) {
  if (error != nullptr) *error = "Cannot write " + what + ": " + why;
  return false;
}

// Writes, flushes and closes `fd`; 0, or the first errno.
int writeFlushClose(int fd, std::string_view content) {
  int number = 0;
  if (!writeAll(fd, content)) number = errno;
  if (number == 0 && ::fsync(fd) != 0) number = errno;
  if (::close(fd) != 0 && number == 0) number = errno;
  return number;
}

// A file system that has no change of mode at all (some FUSE ones, as a FAT stick or a
// desktop's view of a network share): the file keeps the mode that file system gives. ENOTSUP
// is EOPNOTSUPP on Linux.
bool cannotChangeModes(int number) { return number == ENOSYS || number == EOPNOTSUPP; }

// Gives the temporary file `fd` (as `made` describes it) what the file it replaces had: the
// owner where this process may give it (root, or a group it belongs to), then the mode, since a
// change of owner clears the set-id bits. 0, or the errno of a mode that could not be set where
// the file system sets modes.
int keepOwnerAndMode(int fd, const struct stat& made, const struct stat& old) {
  const bool otherOwner = old.st_uid != ::geteuid() || old.st_gid != ::getegid();
  if (otherOwner) (void)::fchown(fd, old.st_uid, old.st_gid);
  if (!otherOwner && (made.st_mode & 07777) == (old.st_mode & 07777)) return 0;   // it has that mode already
  if (::fchmod(fd, old.st_mode & 07777) == 0 || cannotChangeModes(errno)) return 0;
  return errno;
}

// A new file straight under its name, for a file system that can move no file without the risk
// of replacing another: made only if nothing is there (O_EXCL), so nothing is ever replaced;
// readers may see it grow while it is written, and a failed write removes it again.
bool writeUnderFreeName(const SaveTarget& destination, std::string_view content, std::string* error) {
  const int fd = ::openat(destination.folder.get(), destination.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int number = errno;
    return fail(error, destination.shown, number == EEXIST ? kKeptTheOther : std::strerror(number));
  }
  struct stat made {};
  int number = ::fstat(fd, &made) != 0 ? errno : 0;
  if (number == 0) {
    number = writeFlushClose(fd, content);
  } else {
    ::close(fd);
  }
  if (number == 0) return true;
  unlinkIfStill(destination.folder.get(), destination.name, made);
  return fail(error, destination.shown, std::strerror(number));
}

// Gives the temporary file, written and flushed, the name judged; on failure it is removed.
bool putInPlace(const SaveTarget& destination, const std::string& temporary, const struct stat& made,
                std::string_view content, std::string* error) {
  const int folder = destination.folder.get();
  if (!destination.nameFree) {
    // Something stood under the name at the look (the file saved over, or a link a program's
    // own file replaces): it is replaced, as a save over it asks.
    if (::renameat(folder, temporary.c_str(), folder, destination.name.c_str()) == 0) return true;
    const int number = errno;
    unlinkIfStill(folder, temporary, made);
    return fail(error, destination.shown, std::strerror(number));
  }
  // Nothing stood there: the file lands only while that still holds.
  std::string why;
  const RenameIfFree landed = renameIfFree(folder, temporary, folder, destination.name, why);
  if (landed == RenameIfFree::kRenamed) return true;
  unlinkIfStill(folder, temporary, made);
  switch (landed) {
    case RenameIfFree::kNameTaken:
      return fail(error, destination.shown, kKeptTheOther);
    case RenameIfFree::kNoSafeWay:
      return writeUnderFreeName(destination, content, error);
    default:
      return fail(error, destination.shown, why);
  }
}

// The one write behind both entries: `mustBeNew` refuses whatever stands under the name by now.
bool writeWhole(const std::string& path, std::string_view content, std::string* error, AtLink atLink, bool mustBeNew) {
  SaveTarget destination;
  if (!judgeSaveTarget(path, atLink, destination, error)) return false;
  const UniqueFd& folder = destination.folder;
  const std::string& what = destination.shown;
  if (mustBeNew && !destination.nameFree) return fail(error, what, kKeptTheOther);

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
  struct stat made {};
  int number = ::fstat(fd, &made) != 0 ? errno : 0;
  if (number == 0 && destination.exists) number = keepOwnerAndMode(fd, made, destination.existing);
  if (number == 0) {
    number = writeFlushClose(fd, content);
  } else {
    ::close(fd);
  }
  if (number != 0) {
    unlinkIfStill(folder.get(), temporary, made);
    return fail(error, what, std::strerror(number));
  }
  return putInPlace(destination, temporary, made, content, error);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error, AtLink atLink) {
  return writeWhole(path, content, error, atLink, false);
}

bool writeNewFileAtomically(const std::string& path, std::string_view content, std::string* error, AtLink atLink) {
  return writeWhole(path, content, error, atLink, true);
}

}  // namespace hvx::platform
