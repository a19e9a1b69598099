#include "tests/support/emulated_leases.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

namespace hvx::testsupport {

// Both counts go up only while a machine is emulated; fileSystemLooks counts failed statfs calls
// too.
int leaseRequests = 0;
int fileSystemLooks = 0;
std::function<bool(int fd)> atLookForWriting;

namespace {

// Not owned: the Machine must outlive the EmulatedMachine that set it, and only one is emulated at
// a time.
const Machine* emulated = nullptr;

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The static resolves the real fcntl once, on the first call.
int realFcntl(int fd, int cmd, void* arg) {
  static const auto real = next<int (*)(int, int, ...)>("fcntl");
  return real(fd, cmd, arg);
}

int emulatedLease(int fd, int type) {
  ++leaseRequests;
  switch (emulated->leases) {
    case Leases::kRefusedAll:
      errno = EAGAIN;
      return -1;
    case Leases::kNone:
      errno = EINVAL;
      return -1;
    // The real lease is asked for first, so a conflicting open still fails with the kernel's own
    // errno; a lease it grants is dropped at once and EINVAL is reported.
    case Leases::kSwitchedOff:
      // The real kernel's word on a conflicting open, which comes before the setting.
      if (realFcntl(fd, F_SETLEASE, reinterpret_cast<void*>(static_cast<intptr_t>(type))) != 0) return -1;
      realFcntl(fd, F_SETLEASE, reinterpret_cast<void*>(static_cast<intptr_t>(F_UNLCK)));
      errno = EINVAL;
      return -1;
  }
  // Only reached for a Leases value outside the three listed.
  return -1;
}

int aroundFcntl(int fd, int cmd, void* arg) {
  const auto type = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  // F_UNLCK is passed to the kernel, so giving a lease back works and is not counted.
  if (emulated != nullptr && cmd == F_SETLEASE && type != F_UNLCK) return emulatedLease(fd, type);
  return realFcntl(fd, cmd, arg);
}

void asEmulated(int result, struct statfs* info) {
  if (emulated == nullptr) return;
  ++fileSystemLooks;
  // A failed call keeps its result untouched, and fileSystem 0 keeps the real type.
  if (result == 0 && emulated->fileSystem != 0) info->f_type = emulated->fileSystem;
}

bool openForWriting(int fd) {
  // The real fcntl is called, so this check is neither counted nor emulated; O_PATH descriptors
  // and read-only ones do not count as open for writing.
  const int flags = realFcntl(fd, F_GETFL, nullptr);
  return flags >= 0 && (flags & O_PATH) == 0 && (flags & O_ACCMODE) != O_RDONLY;
}

void beforeFstat(int fd) {
  if (!atLookForWriting || !openForWriting(fd)) return;
  std::function<bool(int)> step = std::move(atLookForWriting);
  atLookForWriting = nullptr;   // the step's own file work is the system's
  // A step that answers false is put back for the next look; true ends it.
  if (!step(fd)) atLookForWriting = std::move(step);
}

}  // namespace

EmulatedMachine::EmulatedMachine(const Machine& machine) {
  emulated = &machine;
  leaseRequests = 0;
  fileSystemLooks = 0;
}

EmulatedMachine::~EmulatedMachine() { emulated = nullptr; }

}  // namespace hvx::testsupport

using namespace hvx::testsupport;   // the stand-ins below answer through the emulation above

// Seen by the libraries too, whatever the build's default visibility.
extern "C" {
// The third argument is read as a pointer, whatever the command, and handed on unchanged.
[[gnu::visibility("default")]] int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return aroundFcntl(fd, cmd, arg);
}
[[gnu::visibility("default")]] int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return aroundFcntl(fd, cmd, arg);
}
[[gnu::visibility("default")]] int fstatfs(int fd, struct statfs* info) noexcept {
  static const auto real = next<int (*)(int, struct statfs*)>("fstatfs");
  const int result = real(fd, info);
  asEmulated(result, info);
  return result;
}
[[gnu::visibility("default")]] int fstatfs64(int fd, struct statfs64* wide) noexcept {
  static const auto real = next<int (*)(int, struct statfs64*)>("fstatfs64");
  auto* info = reinterpret_cast<struct statfs*>(wide);   // one layout on 64-bit Linux
  const int result = real(fd, wide);
  asEmulated(result, info);
  return result;
}
[[gnu::visibility("default")]] int statfs(const char* path, struct statfs* info) noexcept {
  static const auto real = next<int (*)(const char*, struct statfs*)>("statfs");
  const int result = real(path, info);
  asEmulated(result, info);
  return result;
}
[[gnu::visibility("default")]] int statfs64(const char* path, struct statfs64* wide) noexcept {
  static const auto real = next<int (*)(const char*, struct statfs64*)>("statfs64");
  auto* info = reinterpret_cast<struct statfs*>(wide);
  const int result = real(path, wide);
  asEmulated(result, info);
  return result;
}
[[gnu::visibility("default")]] int fstat(int fd, struct stat* info) noexcept {
  static const auto real = next<int (*)(int, struct stat*)>("fstat");
  // The step runs before the real call, so whatever it changes in the file shows in the result.
  beforeFstat(fd);
  return real(fd, info);
}
[[gnu::visibility("default")]] int fstat64(int fd, struct stat64* info) noexcept {
  static const auto real = next<int (*)(int, struct stat64*)>("fstat64");
  beforeFstat(fd);
  return real(fd, info);
}
}
