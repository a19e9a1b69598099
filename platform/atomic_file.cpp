#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_attributes.h"
#include "platform/in_place_write.h"
#include "platform/regular_file.h"
#include "platform/rename_if_free.h"
#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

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

// The existing file judged, opened anew with `flags` through a path-only look, and only while
// its name still names the node judged (ENODEV otherwise).
int openJudged(const SaveTarget& destination, int flags) {
  const int folder = destination.folder.get();
  const UniqueFd node(::openat(folder, destination.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat looked {};
  if (node.get() < 0 || ::fstat(node.get(), &looked) != 0) return -1;
  if (!S_ISREG(looked.st_mode) || !sameNode(looked, destination.existing)) {
    errno = ENODEV;
    return -1;
  }
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  return reopenLookedAt(node.get(), looked, flags,
                        [&](int again) { return ::openat(folder, destination.name.c_str(), again | O_NOFOLLOW); });
}

std::string systemText(int number) {
  return number == ENODEV ? "it was replaced by another file meanwhile" : std::strerror(number);
}

// What the new file `made` cannot be given of what the existing file, open as `old` (or not
// opened, for the reason `unopened`), was: "" when nothing.
std::string whatANewFileLacks(int old, int unopened, int made) {
  if (old < 0) return "it cannot be read to see what it holds beside its bytes (" + systemText(unopened) + ")";
  return giveWhatItWas(made, old);
}

// The save over a file that a new one cannot replace with all it was (`lacks` says why): the
// content goes into the file itself, which keeps its node and so all of it.
bool writeIntoTheFile(const SaveTarget& destination, std::string_view content, const std::string& lacks,
                      std::string* error) {
  const UniqueFd fd(openJudged(destination, O_RDWR));
  if (fd.get() < 0) {
    const int number = errno;
    return fail(error, destination.shown,
                "it cannot be replaced with all it is (" + lacks + "), nor opened to be written into (" +
                    systemText(number) + ")");
  }
  // A replacing save leaves the old content under the file's other names; a write into the file
  // would change it there too, and those names may be the user's copy of it.
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || opened.st_nlink > 1) {
    return fail(error, destination.shown,
                "it cannot be replaced with all it is (" + lacks +
                    "), and it has more than one name, so writing into it would change it under the others too; "
                    "nothing was written");
  }
  const InPlaceWrite written = writeIntoFile(destination.folder.get(), folderPath(destination.folder.get()),
                                             destination.name, fd.get(), content);
  if (written.error == 0) return true;
  return fail(error, destination.shown,
              std::string(std::strerror(written.error)) + " (to be written into the file itself, since " + lacks + "); " +
                  written.oldBytes);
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
  const int folder = destination.folder.get();
  const std::string& what = destination.shown;
  if (mustBeNew && !destination.nameFree) return fail(error, what, kKeptTheOther);

  // Created like any new file (0666 less the umask), so a new file gets the usual mode.
  std::string temporary;
  const int fd = createUnderFreeName(folder, destination.name + ".tmp", 0666, temporary);
  if (fd < 0) {
    const int number = errno;
    return fail(error, what, std::strerror(number));
  }
  struct stat made {};
  int number = ::fstat(fd, &made) != 0 ? errno : 0;
  // Given what the file it replaces was before the content goes in, so a save that must write
  // into that file instead writes nothing twice; and again after, since a write takes set-id
  // bits and file capabilities away.
  const UniqueFd old(destination.exists ? openJudged(destination, O_RDONLY) : -1);
  const int unopened = old.get() < 0 ? errno : 0;
  std::string lacks = number == 0 && destination.exists ? whatANewFileLacks(old.get(), unopened, fd) : "";
  // The program's own file that this user may not write into (one left by a run as root) is
  // replaced as it always was, by a new file with as much of it as that can have.
  const bool replaceAnyway = !lacks.empty() && atLink == AtLink::kReplaceIt &&
                             ::faccessat(folder, destination.name.c_str(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
  if (replaceAnyway) lacks.clear();
  if (number == 0 && lacks.empty() && !writeAll(fd, content)) number = errno;
  if (number == 0 && lacks.empty() && destination.exists) {
    std::string after = whatANewFileLacks(old.get(), unopened, fd);
    if (!replaceAnyway) lacks = std::move(after);
  }
  if (number == 0 && lacks.empty() && ::fsync(fd) != 0) number = errno;
  if (::close(fd) != 0 && number == 0 && lacks.empty()) number = errno;
  if (number != 0 || !lacks.empty()) unlinkIfStill(folder, temporary, made);
  if (number != 0) return fail(error, what, std::strerror(number));
  if (!lacks.empty()) return writeIntoTheFile(destination, content, lacks, error);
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
