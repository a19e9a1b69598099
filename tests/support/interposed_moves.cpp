#include "tests/support/interposed_moves.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hvx::testsupport {
namespace {

// Not owned: the InterposedMoves must outlive its ArmedMoves.
InterposedMoves* armed = nullptr;

// The call `call` with `real`: the test's step first, then the real call, unless the file system
// stood in for lacks it.
int around(FileCall call, const char* from, const char* to, const std::function<int()>& real) {
  if (armed == nullptr) return real();
  InterposedMoves* moves = armed;
  // Refused before the step, so `before` never sees a no-replace rename on such a file system.
  if (call == FileCall::kRenameNoReplace && moves->lacksNoReplace) {
    errno = EINVAL;
    return -1;
  }
  armed = nullptr;   // the step's own file work is the system's
  if (moves->before) moves->before(call, from ? from : "", to ? to : "");
  int result = -1;
  // Refused only after the step has run.
  if (call == FileCall::kLink && moves->lacksLinks) {
    errno = EPERM;
  } else {
    result = real();
  }
  // Saved here, so anything the after step does leaves the caller with the real call's errno.
  const int error = errno;
  // `after` runs only on success and never for fsync, whose names are null.
  if (result == 0 && call != FileCall::kFsync && moves->after) moves->after(from, to);
  armed = moves;
  errno = error;
  return result;
}

// A change of the owner or the mode of `fd`: refused as the file system stood in for answers, or
// the real call.
int changeOwnerOrMode(int fd, bool mode, const std::function<int()>& real) {
  if (armed == nullptr) return real();
  // Checked first, without a look at the owner; no step runs for these calls, and they stay armed.
  if (mode && armed->modeChangeError != 0) {
    errno = armed->modeChangeError;
    return -1;
  }
  struct stat owned {};
  // If fstat fails, the owner is unknown and the real call goes ahead.
  if (armed->foreignOwnerError != 0 && ::fstat(fd, &owned) == 0 && owned.st_uid != ::geteuid()) {
    errno = armed->foreignOwnerError;
    return -1;
  }
  return real();
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The destructor clears the pointer, whichever object set it.
ArmedMoves::ArmedMoves(InterposedMoves& moves) { armed = &moves; }
ArmedMoves::~ArmedMoves() { armed = nullptr; }

}  // namespace hvx::testsupport

using hvx::testsupport::around;
using hvx::testsupport::changeOwnerOrMode;
using hvx::testsupport::FileCall;
using hvx::testsupport::next;

extern "C" {
int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  // fsync has no names, so `before` gets two empty strings.
  return around(FileCall::kFsync, nullptr, nullptr, [&] { return real(fd); });
}
int fchmod(int fd, mode_t mode) noexcept {
  static const auto real = next<int (*)(int, mode_t)>("fchmod");
  return changeOwnerOrMode(fd, true, [&] { return real(fd, mode); });
}
int fchown(int fd, uid_t owner, gid_t group) noexcept {
  static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
  return changeOwnerOrMode(fd, false, [&] { return real(fd, owner, group); });
}
int rename(const char* from, const char* to) noexcept {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return around(FileCall::kRename, from, to, [&] { return real(from, to); });
}
int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  // Steps get only the names; relative ones are relative to fromDir and toDir, which are not
  // passed on.
  return around(FileCall::kRename, from, to, [&] { return real(fromDir, from, toDir, to); });
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  // Any other flag set still counts as kRename.
  const FileCall call = (flags & RENAME_NOREPLACE) != 0 ? FileCall::kRenameNoReplace : FileCall::kRename;
  return around(call, from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}
int link(const char* from, const char* to) noexcept {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  return around(FileCall::kLink, from, to, [&] { return real(from, to); });
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
  static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return around(FileCall::kLink, from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}
}
