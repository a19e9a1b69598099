/*
 * Resolves and reads system paths below one root folder, either the live "/" or a fixture tree.
 * Each access starts in openInside, which leaves lookup to the kernel on the live root and to
 * openInRoot on a fixture. Files and device nodes are first opened path-only, judged by fstat in
 * openLookedAt, and only then reopened for use. The text readers stack: readFile feeds readLine,
 * which feeds readInteger and readDeviceNumber. The process-wide instance is an atomic pointer
 * that falls back to a default built on first use.
 */
#include "platform/sysroot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/open_in_root.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

// Not owned: whoever calls setSystem keeps the replacement alive while it is installed.
std::atomic<const SysRoot*> g_replacement{nullptr};

const SysRoot& defaultRoot() {
  // HVX_SYSROOT is read once, on the first call; an empty value counts as unset, and later changes
  // to it are not seen.
  static const SysRoot instance = [] {
    const char* env = std::getenv("HVX_SYSROOT");
    return SysRoot(env != nullptr && *env != '\0' ? std::string(env) : std::string("/"));
  }();
  return instance;
}

// trimRight drops spaces, tabs, CR and LF from the end, while trim then drops only spaces and tabs
// from the front.
std::string_view trimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  text = trimRight(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string_view withoutLeadingSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

}  // namespace

// An empty root means "/", and trailing slashes are removed but never the last character, so "//"
// becomes "/" and counts as live.
SysRoot::SysRoot(std::string root) : root_(std::move(root)) {
  if (root_.empty()) root_ = "/";
  // "/fixture/" and "/fixture" are the same root; "/" stays "/".
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

const SysRoot& SysRoot::system() {
  const SysRoot* replacement = g_replacement.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : defaultRoot();
}

void SysRoot::setSystem(const SysRoot* replacement) {
  g_replacement.store(replacement, std::memory_order_release);
}

// Works on text only and looks nothing up: a relative input gets a slash, so "proc/x" under root
// "/fx" gives "/fx/proc/x", and ".." is kept as written.
std::string SysRoot::path(std::string_view absolute) const {
  std::string result;
  if (isLive()) {
    if (absolute.empty() || absolute.front() != '/') result = "/";
    result.append(absolute);
    return result;
  }
  result = root_;
  if (absolute.empty() || absolute.front() != '/') result.push_back('/');
  result.append(absolute);
  return result;
}

// Checks the root, then /proc, then /sys, and reports the first that is missing; folder + 1 drops
// the slash, giving "has no proc folder".
std::optional<std::string> SysRoot::unusableReason() const {
  const std::string where = isLive() ? "\"/\"" : "\"" + root_ + "\" (HVX_SYSROOT)";
  if (!isDirectory("/")) return "The system folder " + where + " does not exist";
  for (const char* folder : {"/proc", "/sys"}) {
    if (!isDirectory(folder)) return "The system folder " + where + " has no " + (folder + 1) + " folder";
  }
  return std::nullopt;
}

int SysRoot::openInside(std::string_view absolute, int flags) const {
  // A path-only descriptor takes no other flags (openat2 refuses them).
  flags |= (flags & O_PATH) != 0 ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Everything is inside "/": the kernel's own lookup is the resolution wanted.
  if (isLive()) return ::open(path(absolute).c_str(), flags);
  // A fixture root is opened afresh, path-only, on every call; when that fails the call returns -1
  // with open's errno, and otherwise the rest of the path goes to openInRoot without its leading
  // slashes.
  const UniqueFd rootFd(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (rootFd.get() < 0) return -1;
  return openInRoot(rootFd.get(), withoutLeadingSlashes(absolute), flags);
}

int SysRoot::openLookedAt(std::string_view absolute, int flags,
                          const std::function<int(const struct stat&)>& check) const {
  // The check gets the stat of the node held path-only and answers 0 or the errno to fail with;
  // that errno is set here, before any real open.
  const UniqueFd node(openInside(absolute, O_PATH));
  if (node.get() < 0) return -1;
  struct stat info {};
  if (::fstat(node.get(), &info) != 0) return -1;
  if (const int refusal = check(info); refusal != 0) {
    errno = refusal;
    return -1;
  }
  // Without /proc, opened by name inside the root again (which never waits).
  return reopenLookedAt(node.get(), info, flags, [&](int again) { return openInside(absolute, again); });
}

int SysRoot::openDevice(std::string_view absolute, DeviceKind kind, int flags, const DeviceCheck& allowed,
                        DeviceOpening opening) const {
  flags |= O_CLOEXEC | O_NOCTTY | (opening == DeviceOpening::kWithoutWaiting ? O_NONBLOCK : 0);
  return openLookedAt(absolute, flags, [&](const struct stat& info) {
    // A regular file passes for a disk only in a fixture tree; the kind is judged before allowed
    // runs, so a caller's check only sees a node of the expected kind.
    const bool expected = kind == DeviceKind::kBlock ? S_ISBLK(info.st_mode) || (!isLive() && S_ISREG(info.st_mode))
                                                     : S_ISCHR(info.st_mode);
    if (!expected) return ENODEV;
    if (allowed && !allowed(info)) return EPERM;
    return 0;
  });
}

bool SysRoot::exists(std::string_view absolute) const {
  // A path-only open touches nothing behind the name; on the live root a final link is followed,
  // so a link that leads nowhere counts as absent.
  const UniqueFd fd(openInside(absolute, O_PATH));
  return fd.get() >= 0;
}

bool SysRoot::isDirectory(std::string_view absolute) const {
  const UniqueFd fd(openInside(absolute, O_PATH | O_DIRECTORY));
  return fd.get() >= 0;
}

int SysRoot::openFile(std::string_view absolute) const {
  // Regular files only, looked at before they are opened: opening a FIFO, socket or device
  // would wait or act.
  return openLookedAt(absolute, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                      [](const struct stat& info) { return S_ISREG(info.st_mode) ? 0 : ENODEV; });
}

std::optional<std::string> SysRoot::readFile(std::string_view absolute, size_t maxBytes) const {
  const UniqueFd fd(openFile(absolute));
  if (fd.get() < 0) return std::nullopt;
  // Some sysfs attributes refuse reads (EIO, EINVAL) while others in their folder work.
  return readAtMost(fd.get(), maxBytes);
}

std::optional<std::string> SysRoot::readLine(std::string_view absolute) const {
  // At most 64 KiB is read; a file with no newline is taken whole, and an empty file gives an
  // empty line rather than nullopt.
  auto content = readFile(absolute, 64 * 1024);
  if (!content) return std::nullopt;
  std::string_view text = *content;
  const size_t end = text.find('\n');
  if (end != std::string_view::npos) text = text.substr(0, end);
  return std::string(trimRight(text));
}

std::optional<long long> SysRoot::readInteger(std::string_view absolute) const {
  auto line = readLine(absolute);
  if (!line) return std::nullopt;
  std::string text(trim(*line));
  if (text.empty()) return std::nullopt;
  size_t digits = 0;
  // A sign is skipped before looking for 0x, so "-0x1f" is read in base 16 as -31; a leading zero
  // alone stays decimal, so "017" gives 17.
  if (text[0] == '-' || text[0] == '+') digits = 1;
  int base = 10;
  if (text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X')) {
    base = 16;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  // A value out of range (ERANGE) and trailing text such as "12 kB" are refused, as is a sign with
  // no digits.
  if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
  // strtoll accepts "0x" alone as 0 with end after "0": the check above rejects it.
  return value;
}

std::optional<dev_t> SysRoot::readDeviceNumber(std::string_view absolute) const {
  const auto line = readLine(absolute);
  return line ? parseDeviceNumber(trim(*line)) : std::nullopt;
}

std::vector<std::string> SysRoot::list(std::string_view absolute) const {
  std::vector<std::string> names;
  UniqueFd fd(openInside(absolute, O_RDONLY | O_DIRECTORY));
  if (fd.get() < 0) return names;
  // fdopendir takes over the descriptor only when it succeeds, so fd is released only then; on
  // failure UniqueFd still closes it. An unreadable folder and an empty one both give an empty
  // list.
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(fd.get()), ::closedir);
  if (!folder) return names;
  fd.release();
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> SysRoot::readLink(std::string_view absolute) const {
  // The link itself is read, not followed: its folder is opened inside the root.
  std::string_view relative = withoutLeadingSlashes(absolute);
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) return std::nullopt;
  const size_t slash = relative.rfind('/');
  const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  const std::string folder = "/" + std::string(slash == std::string_view::npos ? "" : relative.substr(0, slash));
  if (name == "." || name == "..") return std::nullopt;
  const UniqueFd parent(openInside(folder, O_PATH | O_DIRECTORY));
  if (parent.get() < 0) return std::nullopt;
  char target[4096];
  const ssize_t length = ::readlinkat(parent.get(), name.c_str(), target, sizeof target);
  // A target that fills the whole buffer may have been cut short, so it is refused rather than
  // returned.
  if (length < 0 || static_cast<size_t>(length) == sizeof target) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

std::optional<std::string> SysRoot::linkBaseName(std::string_view absolute) const {
  auto target = readLink(absolute);
  if (!target) return std::nullopt;
  std::string_view text = *target;
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const size_t slash = text.rfind('/');
  if (slash != std::string_view::npos) text = text.substr(slash + 1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<dev_t> parseDeviceNumber(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return std::nullopt;
  unsigned long parts[2] = {0, 0};
  const std::string_view halves[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    // Each half must be 1 to 9 digits with no sign or blank, so stoul cannot overflow and the
    // value fits in unsigned int: "4:64" gives makedev(4, 64), while "4: 64" and "4:64:1" give
    // nullopt.
    if (halves[i].size() > 9 || halves[i].find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    parts[i] = std::stoul(std::string(halves[i]));
  }
  return ::makedev(static_cast<unsigned int>(parts[0]), static_cast<unsigned int>(parts[1]));
}

}  // namespace hvx::platform
