/*
 * Moves files without replacing a name someone else took: renameIfFree tries renameat2 with
 * RENAME_NOREPLACE and falls back to linkThenUnlink where that is lacking. createUnderFreeName
 * makes temporary files under unused names, and unlinkIfStill removes a name only while it still
 * names the expected node, which the fallback uses to undo its link.
 */
#include "platform/rename_if_free.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace hvx::platform {
namespace {

// Shared by all threads, so fetch_add gives each attempt in this process its own number; the pid
// keeps processes apart.
std::atomic<unsigned> g_counter{0};

constexpr char kNoSafeMove[] = "this file system cannot move it without the risk of replacing another file";

RenameIfFree failed(std::string& why, int number) {
  why = std::strerror(number);
  return RenameIfFree::kFailed;
}

// The move for a file system without the rename that refuses a taken name: a second link, then
// the old name goes.
RenameIfFree linkThenUnlink(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                            std::string& why) {
  struct stat node {};
  if (::fstatat(fromFolder, from.c_str(), &node, AT_SYMLINK_NOFOLLOW) != 0) return failed(why, errno);
  // A folder cannot take a second hard link, so no move that refuses a taken name exists for it.
  if (S_ISDIR(node.st_mode)) {
    why = kNoSafeMove;
    return RenameIfFree::kNoSafeWay;
  }
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
    const int number = errno;
    // linkat refuses an existing name with EEXIST, and the fallback relies on that refusal.
    if (number == EEXIST) return RenameIfFree::kNameTaken;
    if (number == EPERM || number == EOPNOTSUPP || number == ENOSYS) {
      why = std::string(kNoSafeMove) + " (" + std::strerror(number) + ")";
      return RenameIfFree::kNoSafeWay;
    }
    return failed(why, number);
  }
  // Both names must still be one node before the old name goes; otherwise the old name was
  // replaced in between.
  struct stat linked {}, still {};
  if (::fstatat(toFolder, to.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(fromFolder, from.c_str(), &still, AT_SYMLINK_NOFOLLOW) != 0 || !sameNode(linked, still)) {
    // Another node took the old name meanwhile: it is not ours to remove.
    why = "it changed while it was being moved";
    return RenameIfFree::kFailed;
  }
  if (::unlinkat(fromFolder, from.c_str(), 0) != 0) {
    const int number = errno;
    unlinkIfStill(toFolder, to, linked);   // the second name goes again; the node keeps its first
    return failed(why, number);
  }
  return RenameIfFree::kRenamed;
}

}  // namespace

int createUnderFreeName(int folder, const std::string& stem, mode_t mode, std::string& name) {
  int fd = -1;
  // Up to 100 names are tried; only EEXIST leads to another try, and any other error ends the loop
  // with -1.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    name = stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1));
    fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

void unlinkIfStill(int folder, const std::string& name, const struct stat& node) {
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameNode(now, node)) {
    ::unlinkat(folder, name.c_str(), 0);
  }
}

RenameIfFree renameIfFree(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                          std::string& why) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return RenameIfFree::kRenamed;
  const int number = errno;
  if (number == EEXIST) return RenameIfFree::kNameTaken;
  // EINVAL or ENOSYS is taken to mean the file system lacks the flag, so the link-then-unlink move
  // is tried.
  if (number == EINVAL || number == ENOSYS) return linkThenUnlink(fromFolder, from, toFolder, to, why);
  return failed(why, number);
}

}  // namespace hvx::platform
