#include "platform/in_place_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/paths.h"
#include "platform/rename_if_free.h"
#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

// Every byte at `offset` of `fd`, going on after a signal; 0 or the errno.
int writeAt(int fd, const char* bytes, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

// The file cut (or grown) to `size` and flushed to the disk; 0 or the errno.
int endAt(int fd, off_t size) {
  if (::ftruncate(fd, size) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// `bytes` as the whole content of `fd`: written over it from its start, then the rest cut.
int replaceWith(int fd, std::string_view bytes) {
  if (const int number = writeAt(fd, bytes.data(), bytes.size(), 0); number != 0) return number;
  return endAt(fd, static_cast<off_t>(bytes.size()));
}

// The whole content of `from` as the whole content of `to`.
int copyInto(int from, int to) {
  std::string buffer(kChunk, '\0');
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (const int number = writeAt(to, buffer.data(), static_cast<size_t>(got), at); number != 0) return number;
    at += got;
  }
  return endAt(to, at);
}

// A copy of a file's old bytes under a free name beside it.
struct Copy {
  UniqueFd fd{-1};
  std::string name;
  struct stat made {};
};

// A new copy in `folder` filled by `fill`; 0 or the errno (nothing is left then).
int makeCopy(int folder, const std::string& of, Copy& copy, const std::function<int(int fd)>& fill) {
  copy.fd.reset(createUnderFreeName(folder, of + ".old", 0600, copy.name));
  if (copy.fd.get() < 0) return errno;
  int number = ::fstat(copy.fd.get(), &copy.made) == 0 ? 0 : errno;
  if (number == 0) number = fill(copy.fd.get());
  if (number == 0) return 0;
  unlinkIfStill(folder, copy.name, copy.made);
  copy.fd.reset();
  return number;
}

std::string inParentheses(int number) { return std::string(" (") + std::strerror(number) + ")"; }

}  // namespace

InPlaceWrite writeIntoFile(int folder, const std::string& place, const std::string& name, int fd,
                           std::string_view content) {
  struct stat was {};
  if (::fstat(fd, &was) != 0) return {errno, "nothing was written"};
  // The old bytes, in memory for a file of ordinary size (read to its end: it may have grown).
  std::optional<std::string> inMemory;
  if (was.st_size <= kOldBytesKeptInMemory) {
    inMemory = readAtMost(fd, static_cast<size_t>(kOldBytesKeptInMemory) + 1);
    if (!inMemory) return {errno, "its old content could not be read to be kept, so nothing was written"};
    if (inMemory->size() > static_cast<size_t>(kOldBytesKeptInMemory)) inMemory.reset();
  }
  Copy copy;
  if (!inMemory) {
    const int number = makeCopy(folder, name, copy, [fd](int into) { return copyInto(fd, into); });
    if (number != 0) return {number, "its old content could not be kept beside it, so nothing was written"};
  }

  const int number = replaceWith(fd, content);
  const int back = number == 0 ? 0 : inMemory ? replaceWith(fd, *inMemory) : copyInto(copy.fd.get(), fd);
  if (back == 0) {
    if (copy.fd.get() >= 0) unlinkIfStill(folder, copy.name, copy.made);
    return {number, number == 0 ? "" : "its old content was put back"};
  }
  std::string told = "its old content could not be put back" + inParentheses(back);
  if (copy.fd.get() < 0) {
    const int kept = makeCopy(folder, name, copy, [&](int into) { return replaceWith(into, *inMemory); });
    if (kept != 0) return {number, told + " nor kept beside it" + inParentheses(kept)};
  }
  return {number, told + " and is kept in \"" + joinPath(place, copy.name) + "\""};
}

}  // namespace hvx::platform
