#include "platform/file_attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace hvx::platform {
namespace {

// A list or a value of unknown size: asked for its size, then read; asked again when it grew in
// between (ERANGE). nullopt with errno.
std::optional<std::string> readSized(const std::function<ssize_t(char* into, size_t size)>& read) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  errno = ERANGE;
  return std::nullopt;
}

std::string because(const std::string& what, int number) { return what + ": " + std::strerror(number); }

std::string octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// ENOTSUP is EOPNOTSUPP on Linux.
bool cannotChangeModes(int number) { return number == ENOSYS || number == EOPNOTSUPP; }

// The owner and group of the old file (`was`) given to `made`, where they differ.
std::string giveOwner(int made, const struct stat& was) {
  struct stat now {};
  if (::fstat(made, &now) != 0) return because("a new file cannot be looked at", errno);
  if (now.st_uid == was.st_uid && now.st_gid == was.st_gid) return "";
  const uid_t owner = now.st_uid == was.st_uid ? static_cast<uid_t>(-1) : was.st_uid;
  const gid_t group = now.st_gid == was.st_gid ? static_cast<gid_t>(-1) : was.st_gid;
  if (::fchown(made, owner, group) == 0) return "";
  const int number = errno;
  if (owner != static_cast<uid_t>(-1)) {
    return because("a new file cannot have its owner (uid " + std::to_string(was.st_uid) + ") here", number);
  }
  return because("a new file cannot have its group (gid " + std::to_string(was.st_gid) + ") here", number);
}

// The mode of the old file (`was`) given to `made`, where it differs.
std::string giveMode(int made, const struct stat& was) {
  struct stat now {};
  if (::fstat(made, &now) != 0) return because("a new file cannot be looked at", errno);
  if ((now.st_mode & 07777) == (was.st_mode & 07777)) return "";
  if (::fchmod(made, was.st_mode & 07777) == 0 || cannotChangeModes(errno)) return "";
  return because("a new file cannot have its mode (" + octal(was.st_mode) + ") here", errno);
}

// Every extended attribute of `old` given to `made`, and those `old` lacks taken away.
std::string giveAttributes(int made, int old) {
  const auto had = extendedAttributes(old);
  if (!had) return because("its extended attributes cannot be read", errno);
  const auto has = extendedAttributes(made);
  if (!has) return because("a new file's extended attributes cannot be read here", errno);
  for (const auto& [name, value] : *had) {
    const auto same = has->find(name);
    if (same != has->end() && same->second == value) continue;
    if (::fsetxattr(made, name.c_str(), value.data(), value.size(), 0) != 0) {
      return because("a new file cannot have its attribute " + name + " here", errno);
    }
  }
  for (const auto& [name, value] : *has) {
    if (had->count(name) != 0) continue;
    if (::fremovexattr(made, name.c_str()) != 0 && errno != ENODATA) {
      return because("a new file here gets the attribute " + name + ", which it lacks, and cannot lose it", errno);
    }
  }
  return "";
}

}  // namespace

std::optional<std::map<std::string, std::string>> extendedAttributes(int fd) {
  const auto names = readSized([fd](char* into, size_t size) { return ::flistxattr(fd, into, size); });
  if (!names) {
    if (errno == ENOTSUP) return std::map<std::string, std::string>{};
    return std::nullopt;
  }
  std::map<std::string, std::string> attributes;
  for (size_t from = 0; from < names->size();) {
    const std::string name(names->c_str() + from);
    from += name.size() + 1;
    if (name.empty()) continue;
    const auto value =
        readSized([fd, &name](char* into, size_t size) { return ::fgetxattr(fd, name.c_str(), into, size); });
    if (!value) {
      if (errno == ENODATA) continue;   // removed since the list was read
      return std::nullopt;
    }
    attributes.emplace(name, *value);
  }
  return attributes;
}

std::string giveWhatItWas(int made, int old) {
  struct stat was {};
  if (::fstat(old, &was) != 0) return because("it cannot be looked at", errno);
  // Each part is given even when one before could not be: a caller that replaces the file all
  // the same gets as much of it as can be had. The mode comes after the owner, whose change
  // clears the set-id bits, and before the attributes, so an ACL a file system derives from the
  // mode (NFS) is the old one's already; and it is looked at once more after them, since an ACL
  // sets the group's bits.
  const std::string parts[] = {giveOwner(made, was), giveMode(made, was), giveAttributes(made, old),
                               giveMode(made, was)};
  for (const std::string& lacks : parts) {
    if (!lacks.empty()) return lacks;
  }
  return "";
}

}  // namespace hvx::platform
