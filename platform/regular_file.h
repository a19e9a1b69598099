#pragma once
// Reading and opening the user's own files (settings, logs, batch files, desktop entries)
// without waiting: the path is looked at through a path-only descriptor first, and only a
// regular file is opened, through that descriptor, so the file looked at is the file opened.
// A FIFO, a device, a socket or a folder under the name (or a link to one) is never opened:
// a FIFO would hold the program for ever, a device would act on being opened.
#include <cstddef>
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

// True when `path` names a regular file (links followed), looked at through a path-only
// descriptor and nothing opened; false with the reason in `failure` otherwise.
bool isRegularFile(const std::string& path, RegularFileFailure* failure = nullptr);

// The descriptor of the regular file at `path` (links followed), opened with `flags` (O_RDONLY,
// O_WRONLY or O_RDWR, with O_APPEND when wanted; O_CLOEXEC, O_NOCTTY and O_NONBLOCK are added,
// O_CREAT and O_TRUNC are not honoured). -1 with the reason in `failure` otherwise.
int openRegularFile(const std::string& path, int flags, RegularFileFailure* failure = nullptr);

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
