#include "platform/save_target.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "platform/regular_file.h"

namespace hvx::platform {
namespace {

// Links followed before the name is taken for a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

bool fail(std::string* error, const std::string& what, const std::string& why) {
  if (error != nullptr) *error = "Cannot write " + what + ": " + why;
  return false;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string joined(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Pushes the parts of `path` so that the first part is taken next.
void pushParts(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = path.find('/', from);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > from) parts.push_back(path.substr(from, end - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// The kernel's rule for following a link (fs.protected_symlinks): in a folder that anyone may
// write to and that has its sticky bit, only the link's owner, or a link of the folder's own
// owner, is followed. The kernel compares the file-system user id, which is the effective one
// as long as nothing calls setfsuid (nothing here does).
bool mayFollow(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

std::string folderPath(int folder) {
  char buffer[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(self.c_str(), buffer, sizeof buffer);
  if (length <= 0 || buffer[0] != '/' || static_cast<size_t>(length) == sizeof buffer) return ".";
  return std::string(buffer, static_cast<size_t>(length));
}

bool judgeSaveTarget(const std::string& path, AtLink atLink, SaveTarget& found, std::string* error) {
  if (path.empty()) return fail(error, quoted(path), std::strerror(ENOENT));
  if (path.back() == '/') return fail(error, quoted(path), std::strerror(EISDIR));
  // The folder reached so far, and the parts still to go (the next one last).
  UniqueFd here(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (here.get() < 0) {
    const int number = errno;
    return fail(error, quoted(path), std::strerror(number));
  }
  std::vector<std::string> pending;
  pushParts(path, pending);
  std::string shown = path;    // where the name leads, once it is a link
  bool throughName = false;    // the name itself is a link: the parts left are where it leads
  int links = 0;
  const auto what = [&] { return throughName ? quoted(shown) + " (where " + quoted(path) + " leads)" : quoted(path); };
  const auto takeNew = [&](const std::string& name, bool nameFree) {
    found.folder.reset(here.release());
    found.name = name;
    found.exists = false;
    found.nameFree = nameFree;
    found.existing = {};
    found.shown = quoted(path);
  };

  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    const bool last = pending.empty();
    if (last && (part == "." || part == "..")) return fail(error, what(), std::strerror(EISDIR));
    if (part == ".") continue;
    // The node itself, a link included, through a path-only descriptor: nothing acts on it.
    UniqueFd node(::openat(here.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat looked {};
    if (node.get() < 0 || ::fstat(node.get(), &looked) != 0) {
      const int number = errno;
      if (number != ENOENT) return fail(error, what(), std::strerror(number));
      if (throughName) {
        // Named from the last folder reached, so "../" and links on the way are resolved.
        std::string missing = joined(folderPath(here.get()), part);
        for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) missing = joined(missing, *rest);
        return fail(error, quoted(path), "it is a link that leads nowhere (" + quoted(missing) + " does not exist)");
      }
      if (!last) return fail(error, quoted(path), "the folder " + quoted(folderOf(path)) + " does not exist");
      if (atLink == AtLink::kWriteItsTarget && ::faccessat(here.get(), ".", W_OK, AT_EACCESS) != 0) {
        const int denied = errno;
        return fail(error, quoted(path), std::strerror(denied));
      }
      takeNew(part, true);
      return true;
    }
    if (S_ISLNK(looked.st_mode) && (!last || atLink == AtLink::kWriteItsTarget)) {
      if (++links > kMaxLinks) return fail(error, quoted(path), std::strerror(ELOOP));
      struct stat folder {};
      if (::fstat(here.get(), &folder) != 0) {
        const int number = errno;
        return fail(error, what(), std::strerror(number));
      }
      const std::string place = folderPath(here.get());
      if (!mayFollow(folder, looked)) {
        return fail(error, what(),
                    "the link " + quoted(joined(place, part)) + " belongs to another user (uid " +
                        std::to_string(looked.st_uid) + ") in the shared folder " + quoted(place) +
                        ", where a link is followed only for its owner or the folder's owner");
      }
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(node.get(), "", target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) == sizeof target) {
        const int number = length < 0 ? errno : ENAMETOOLONG;
        return fail(error, what(), std::strerror(number));
      }
      const std::string leadsTo(target, static_cast<size_t>(length));
      if (last) {
        throughName = true;
        shown = leadsTo.front() == '/' ? leadsTo : joined(place, leadsTo);
      }
      if (leadsTo.front() == '/') {
        here.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (here.get() < 0) {
          const int number = errno;
          return fail(error, what(), std::strerror(number));
        }
      }
      pushParts(leadsTo, pending);
      if (pending.empty()) return fail(error, what(), std::strerror(EISDIR));   // a link to "/"
      continue;
    }
    if (S_ISLNK(looked.st_mode)) {   // kReplaceIt: the link goes, its target is not touched
      takeNew(part, false);
      return true;
    }
    if (!last) {
      if (!S_ISDIR(looked.st_mode)) return fail(error, what(), std::strerror(ENOTDIR));
      here.reset(node.release());
      continue;
    }
    if (throughName) shown = joined(folderPath(here.get()), part);
    if (!S_ISREG(looked.st_mode)) {
      return fail(error, what(), regularFileProblem("it", {RegularFileFailure::Kind::kNotRegular, ENODEV}));
    }
    // The new content is renamed over the file, so its folder must take a new name too.
    if (atLink == AtLink::kWriteItsTarget && (::faccessat(here.get(), ".", W_OK, AT_EACCESS) != 0 ||
                                              ::faccessat(here.get(), part.c_str(), W_OK, AT_EACCESS) != 0)) {
      const int number = errno;
      return fail(error, what(), std::strerror(number));
    }
    found.folder.reset(here.release());
    found.name = part;
    found.exists = true;
    found.nameFree = false;
    found.existing = looked;
    found.shown = what();
    return true;
  }
  return fail(error, what(), std::strerror(EISDIR));   // only "." parts: a folder
}

}  // namespace hvx::platform
