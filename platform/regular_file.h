#pragma once
// Reading and opening the user's own files (settings, logs, batch files, desktop entries)
// without waiting: the path is looked at through a path-only descriptor first, and only a
// regular file is opened, through that descriptor, so the file looked at is the file opened.
// A FIFO, a device, a socket or a folder under the name (or a link to one) is never opened:
// a FIFO would hold the program for ever, a device would act on being opened.
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hvx::platform {

// Why a regular file could not be had.
struct RegularFileFailure {
  enum class Kind {
    kNone,
    kCannotOpen,   // nothing there, no rights, a bad path: `error` says which
    kNotRegular,   // a FIFO, device, socket or folder (links followed)
    kCannotRead,   // opened, but a read failed: `error` says why
  };
  Kind kind = Kind::kNone;
  int error = 0;   // errno for kCannotOpen and kCannotRead
  // kCannotOpen with ENOENT because the name is a link whose target is missing: the name is
  // taken, so a new file cannot be made under it.
  bool danglingLink = false;
};

// True when nothing at all stands under the name, so a new file may be made there. A link that
// leads nowhere is something: the name is taken, and a file made through it would land wherever
// the link points. Every user's file is judged by this one rule.
bool isNothingThere(const RegularFileFailure& failure);

// True when `path` names a regular file (links followed), looked at through a path-only
// descriptor and nothing opened; false with the reason in `failure` otherwise.
bool isRegularFile(const std::string& path, RegularFileFailure* failure = nullptr);

// The descriptor of the regular file at `path` (links followed, or with O_NOFOLLOW judged as
// links: not a regular file), opened with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND
// when wanted; O_CLOEXEC, O_NOCTTY and O_NONBLOCK are added, O_CREAT and O_TRUNC are not
// honoured). -1 with the reason in `failure` otherwise.
int openRegularFile(const std::string& path, int flags, RegularFileFailure* failure = nullptr);

// True when both describe one node: the same device and inode.
inline bool sameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The second half of every look-then-open: the node behind the path-only descriptor `node`
// (`looked` is what fstat said of it) opened anew with `flags` through that descriptor, not by
// its name again, so nothing put in its place in between is opened. Without /proc, `openByName`
// opens the name again with the flags it is given, and what it opens is kept only when it is the
// node looked at. -1 with errno otherwise (ENODEV: another node stood there by then).
int reopenLookedAt(int node, const struct stat& looked, int flags, const std::function<int(int flags)>& openByName);

// At most maxBytes of the regular file at `path`; nullopt with the reason in `failure`.
std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes,
                                           RegularFileFailure* failure = nullptr);

// Why a regular file could not be had, said of `subject` (a file's name, or "it"):
// "<subject> is not a regular file", "<subject> is a link that leads nowhere",
// "<subject> cannot be opened (<system text>)" or "<subject> cannot be read (<system text>)".
std::string regularFileProblem(const std::string& subject, const RegularFileFailure& failure);

// Writes every byte to `fd`, going on after a signal; false with errno set (ENOSPC when the
// file takes no more) otherwise.
bool writeAll(int fd, std::string_view bytes);

}  // namespace hvx::platform
