#include "platform/port_guard.h"

#include <fcntl.h>
#include <linux/major.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace hvx::platform {
namespace {

constexpr const char* kLockFolders[] = {"/run/lock", "/var/lock"};

// How the port is known: its kernel names ("ttyS0"; "pts/3" for the device a tree's link
// leads to) and, where the device itself can be looked at, its device number and node.
struct PortIdentity {
  std::vector<std::string> names;
  std::optional<dev_t> number;
  std::optional<std::pair<dev_t, ino_t>> node;
};

void addName(PortIdentity& identity, std::string_view path, std::string_view folder) {
  if (path.substr(0, folder.size()) != folder || path.size() == folder.size()) return;
  std::string name(path.substr(folder.size()));
  for (const std::string& known : identity.names) {
    if (known == name) return;
  }
  identity.names.push_back(std::move(name));
}

// The port as the descriptor `node` holds it (a path-only look, or the port opened), found
// under the tree's name `device`.
PortIdentity identifyNode(const SysRoot& root, const std::string& device, int node) {
  PortIdentity identity;
  addName(identity, device, "/dev/");
  if (node < 0) return identity;
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(node);
  const ssize_t length = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
  if (length > 0) {
    const std::string_view path(resolved, static_cast<size_t>(length));
    addName(identity, path, root.isLive() ? std::string("/dev/") : root.root() + "/dev/");
  }
  struct stat info {};
  if (::fstat(node, &info) == 0 && S_ISCHR(info.st_mode)) {
    identity.number = info.st_rdev;
    identity.node = std::make_pair(info.st_dev, info.st_ino);
  }
  return identity;
}

// The port as the tree leads to it: its path resolved inside the root, never outside it.
PortIdentity identify(const SysRoot& root, const std::string& device) {
  const UniqueFd node(root.openInside(device, O_PATH));
  return identifyNode(root, device, node.get());
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
    size_t end = start;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    if (end > start) result.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return result;
}

// The words of each line of the tree's /proc/consoles ("ttyS0  -W- (EC p a)  4:64"); none when
// it cannot be read.
std::vector<std::vector<std::string>> consoleLines(const SysRoot& root) {
  std::vector<std::vector<std::string>> lines;
  if (const auto consoles = root.readFile("/proc/consoles", 64 * 1024)) {
    size_t start = 0;
    while (start < consoles->size()) {
      size_t end = consoles->find('\n', start);
      if (end == std::string::npos) end = consoles->size();
      lines.push_back(words(std::string_view(*consoles).substr(start, end - start)));
      start = end + 1;
    }
  }
  return lines;
}

// The consoles the kernel writes to: /proc/consoles, the active console list, and the virtual
// terminal that "tty0" stands for at the moment.
std::vector<std::string> consoleNames(const SysRoot& root) {
  std::vector<std::string> names;
  for (const auto& line : consoleLines(root)) {
    if (!line.empty()) names.push_back(line.front());
  }
  if (const auto active = root.readLine("/sys/class/tty/console/active")) {
    for (std::string& name : words(*active)) names.push_back(std::move(name));
  }
  if (const auto current = root.readLine("/sys/class/tty/tty0/active")) {
    for (std::string& name : words(*current)) names.push_back(std::move(name));
  }
  return names;
}

// The device numbers of the consoles the tree's kernel writes to: the number /proc/consoles
// gives on each line ("ttyS0  -W- (EC p a)  4:64"), the number of every console named there
// or in the active lists (from /sys/class/tty/<name>/dev), and the device /dev/console is (a
// container's console may be a pseudo-terminal).
std::vector<dev_t> consoleNumbers(const SysRoot& root) {
  std::vector<dev_t> numbers;
  for (const auto& line : consoleLines(root)) {
    if (line.size() > 1) {
      if (auto number = parseDeviceNumber(line.back())) numbers.push_back(*number);
    }
  }
  for (const std::string& name : consoleNames(root)) {
    if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
    if (auto number = root.readDeviceNumber("/sys/class/tty/" + name + "/dev")) numbers.push_back(*number);
  }
  const UniqueFd console(root.openInside("/dev/console", O_PATH));
  struct stat info {};
  if (console.get() >= 0 && ::fstat(console.get(), &info) == 0 && S_ISCHR(info.st_mode)) numbers.push_back(info.st_rdev);
  return numbers;
}

bool named(const PortIdentity& identity, const std::string& name) {
  for (const std::string& known : identity.names) {
    if (known == name) return true;
  }
  return false;
}

std::optional<int> parsePid(std::string_view text) {
  const auto parts = words(text);
  if (parts.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(parts.front().c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::string processText(const SysRoot& root, int pid) {
  const auto command = root.readLine("/proc/" + std::to_string(pid) + "/comm");
  return (command && !command->empty() ? *command + ", " : std::string()) + "process " + std::to_string(pid);
}

// The terminal of a session, or a descriptor another process holds on the port, as the
// processes under `proc`'s /proc show it. `byName`: the links of those processes lead into the
// same /dev as the port's names (the tree's own /proc), so a link to one of them is the port.
// Where the links can be followed (the running machine's /proc), they are also compared by
// device number.
std::optional<std::string> processRefusal(const SysRoot& proc, const PortIdentity& identity, bool byName,
                                          const std::string& portName) {
  const int self = proc.isLive() ? static_cast<int>(::getpid()) : -1;
  std::optional<std::string> inUse;
  for (const std::string& entry : proc.list("/proc")) {
    const auto pid = parsePid(entry);
    if (!pid || std::to_string(*pid) != entry) continue;
    const std::string folder = "/proc/" + entry;
    if (identity.number) {
      // Field 7 of stat, counted after the command name's closing parenthesis.
      const auto stat = proc.readFile(folder + "/stat", 4096);
      const size_t close = stat ? stat->rfind(')') : std::string::npos;
      if (close != std::string::npos) {
        const auto fields = words(std::string_view(*stat).substr(close + 1));
        char* end = nullptr;
        const long long tty = fields.size() > 4 ? std::strtoll(fields[4].c_str(), &end, 10) : 0;
        const unsigned int major = static_cast<unsigned int>((tty >> 8) & 0xFFF);
        const unsigned int minor = static_cast<unsigned int>((tty & 0xFF) | ((tty >> 12) & 0xFFF00));
        if (tty > 0 && ::makedev(major, minor) == *identity.number) {
          return portName + " is the terminal of a running session (" + processText(proc, *pid) + ")";
        }
      }
    }
    if (*pid == self || inUse) continue;
    for (const std::string& fd : proc.list(folder + "/fd")) {
      const auto target = proc.readLink(folder + "/fd/" + fd);
      if (!target || target->rfind("/dev/", 0) != 0) continue;
      bool same = byName && named(identity, target->substr(5));
      if (!same && proc.isLive() && identity.number) {
        struct stat info {};
        const std::string link = folder + "/fd/" + fd;
        same = ::stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == *identity.number;
      }
      if (same) {
        inUse = portName + " is in use by another program (" + processText(proc, *pid) + ")";
        break;
      }
    }
  }
  return inUse;
}

// A process that holds the port, as the tree's /proc shows it and, for a node of a fixture tree
// (a device of this machine), as the machine's own processes hold its numbers.
std::optional<std::string> heldRefusal(const SysRoot& root, const PortIdentity& identity, const std::string& portName) {
  if (auto refusal = processRefusal(root, identity, true, portName)) return refusal;
  if (!root.isLive() && identity.number) return processRefusal(SysRoot("/"), identity, false, portName);
  return std::nullopt;
}

// A pseudo-terminal's terminal side: the kernel lists these in no sysfs folder.
bool isPseudoTerminal(dev_t number) {
  const unsigned int major = ::major(number);
  return major >= UNIX98_PTY_SLAVE_MAJOR && major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

// Whether a node is the port the tree lists under the names the port goes by: the numbers
// /sys/class/tty/<name>/dev gives for each of them must be the node's. A pseudo-terminal, which
// sysfs never lists, is known by its numbers alone. A node under a port's name with another
// device's numbers (a watchdog, /dev/zero, another port) is not the port.
bool isListedPort(const SysRoot& root, const PortIdentity& identity, dev_t number) {
  bool listed = false;
  for (const std::string& name : identity.names) {
    if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
    const auto given = root.readDeviceNumber("/sys/class/tty/" + name + "/dev");
    if (!given) continue;
    if (*given != number) return false;
    listed = true;
  }
  return listed || isPseudoTerminal(number);
}

std::string lockFileName(const std::string& name) {
  std::string file = "LCK..";
  for (char c : name) file.push_back(c == '/' ? '_' : c);
  return file;
}

// A UUCP lock file of another program, or an advisory lock the kernel lists in /proc/locks.
std::optional<std::string> lockRefusal(const SysRoot& root, const PortIdentity& identity, const std::string& portName) {
  for (const char* folder : kLockFolders) {
    for (const std::string& name : identity.names) {
      const std::string file = std::string(folder) + "/" + lockFileName(name);
      if (!root.exists(file)) continue;
      const auto pid = parsePid(root.readFile(file, 128).value_or(""));
      if (!pid) return portName + " is locked by another program (lock file " + file + ")";
      if (root.isLive() && ::kill(*pid, 0) != 0 && errno == ESRCH) {
        return portName + " has a lock file left by process " + std::to_string(*pid) +
               ", which no longer runs: " + file + " (remove it if no program uses the port)";
      }
      return portName + " is locked by another program (" + processText(root, *pid) + ", lock file " + file + ")";
    }
  }
  if (!identity.node) return std::nullopt;
  const auto locks = root.readFile("/proc/locks", 1 << 20);
  if (!locks) return std::nullopt;
  const dev_t fileSystem = identity.node->first;
  char wanted[96];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", ::major(fileSystem), ::minor(fileSystem),
                static_cast<unsigned long long>(identity.node->second));
  size_t start = 0;
  while (start < locks->size()) {
    size_t end = locks->find('\n', start);
    if (end == std::string::npos) end = locks->size();
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiting requests ("1: -> FLOCK ...") hold nothing.
    const auto fields = words(std::string_view(*locks).substr(start, end - start));
    start = end + 1;
    if (fields.size() < 6 || fields[1] == "->" || fields[5] != wanted) continue;
    const auto pid = parsePid(fields[4]);
    if (pid && root.isLive() && *pid == static_cast<int>(::getpid())) continue;
    return portName + " is locked by another program (" + (pid ? processText(root, *pid) : "process unknown") + ")";
  }
  return std::nullopt;
}

}  // namespace

bool isConsoleDevice(dev_t number) {
  const unsigned int major = ::major(number), minor = ::minor(number);
  return (major == 4 && minor < 64) || (major == 5 && minor <= 1);
}

bool isConsoleDevice(const SysRoot& root, dev_t number) {
  if (isConsoleDevice(number)) return true;
  const auto among = [number](const std::vector<dev_t>& numbers) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  };
  if (among(consoleNumbers(root))) return true;
  // A device node in a fixture tree is a device of this machine: this kernel's consoles count too.
  return !root.isLive() && among(consoleNumbers(SysRoot("/")));
}

int openPort(const SysRoot& root, const std::string& device, const std::string& portName, int flags,
             std::string& refusal, PortOpenFailure* failure) {
  const PortIdentity identity = identify(root, device);
  bool lookedAt = false;
  bool console = false;
  bool unlisted = false;
  int fd = root.openDevice(device, SysRoot::DeviceKind::kCharacter, flags, [&](const struct stat& node) {
    lookedAt = true;
    console = isConsoleDevice(root, node.st_rdev);
    unlisted = !console && !isListedPort(root, identity, node.st_rdev);
    return !console && !unlisted;
  });
  PortOpenFailure why = PortOpenFailure::kNone;
  if (fd < 0) {
    const int error = errno;
    if (console) {
      why = PortOpenFailure::kConsole;
      refusal = portName + " is the system console";
    } else if (unlisted) {
      why = PortOpenFailure::kNotAPort;
      refusal = portName + " (" + device + ") is not the port the system lists under that name";
    } else if (!lookedAt && error == ENODEV) {
      why = PortOpenFailure::kNotAPort;
      refusal = portName + " (" + device + ") is not a serial port";
    } else {
      why = PortOpenFailure::kSystem;
      refusal = portName + " (" + device + ") cannot be opened: " + std::strerror(error);
    }
    errno = error;
  } else if (auto held = heldRefusal(root, identifyNode(root, device, fd), portName)) {
    // Judged on the port that was opened, by its numbers, whatever stood under its name when it
    // was claimed: a port another process holds is closed again with nothing written to it.
    ::close(fd);
    fd = -1;
    why = PortOpenFailure::kHeld;
    refusal = *held;
    errno = EBUSY;
  }
  if (failure != nullptr) *failure = why;
  return fd;
}

std::optional<std::string> portRefusal(const SysRoot& root, const std::string& device, const std::string& portName) {
  const PortIdentity identity = identify(root, device);
  if (identity.number && isConsoleDevice(root, *identity.number)) return portName + " is the system console";
  for (const std::string& console : consoleNames(root)) {
    if (named(identity, console)) return portName + " is the system console";
  }
  if (auto refusal = heldRefusal(root, identity, portName)) return refusal;
  return lockRefusal(root, identity, portName);
}

std::optional<PortClaim> PortClaim::take(const SysRoot& root, const std::string& device, const std::string& portName,
                                         std::string& refusal) {
  if (auto reason = portRefusal(root, device, portName)) {
    refusal = *reason;
    return std::nullopt;
  }
  const PortIdentity identity = identify(root, device);
  if (identity.names.empty()) return PortClaim(root, portName);
  const std::string name = lockFileName(identity.names.front());
  for (const char* folder : kLockFolders) {
    // The folder is looked up inside the tree and the file made and removed relative to it:
    // a tree whose lock folder is a link never leads a lock file out of itself.
    UniqueFd folderFd(root.openInside(folder, O_PATH | O_DIRECTORY));
    if (folderFd.get() < 0) continue;
    const int fd = ::openat(folderFd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) {
        refusal = portName + " is locked by another program (lock file " + std::string(folder) + "/" + name + ")";
        return std::nullopt;
      }
      // A lock folder we may not write: the port is still checked and locked once open.
      return PortClaim(root, portName);
    }
    // The UUCP form: the process number in ten columns and a line end.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    struct stat made {};
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length && ::fstat(fd, &made) == 0;
    ::close(fd);
    if (!written) {
      ::unlinkat(folderFd.get(), name.c_str(), 0);
      return PortClaim(root, portName);
    }
    return PortClaim(root, portName, folderFd.release(), name, std::string(folder) + "/" + name,
                     MadeFile{made.st_dev, made.st_ino});
  }
  return PortClaim(root, portName);
}

PortClaim::PortClaim(PortClaim&& other) noexcept
    : root_(other.root_),
      portName_(std::move(other.portName_)),
      lockFolder_(std::exchange(other.lockFolder_, -1)),
      lockName_(std::move(other.lockName_)),
      lockFile_(std::exchange(other.lockFile_, std::string())),
      made_(other.made_) {}

bool PortClaim::lockFileIsOurs() const {
  // The name looked at in the folder the file was made in, without following a link and
  // without opening anything: a link or another file put in its place is not ours.
  struct stat named {};
  if (::fstatat(lockFolder_, lockName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != made_.device ||
      named.st_ino != made_.inode) {
    return false;
  }
  // Read like every file of the tree: looked at first, opened only as a regular file.
  const UniqueFd fd(root_.openFile(lockFile_));
  struct stat opened {};
  if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != made_.device || opened.st_ino != made_.inode) {
    return false;
  }
  const auto text = readAtMost(fd.get(), 31);
  // Still our number: a program that wrote its own into the file keeps its lock.
  return text && parsePid(*text) == static_cast<int>(::getpid());
}

PortClaim::~PortClaim() {
  if (lockFolder_ < 0) return;
  if (lockFileIsOurs()) ::unlinkat(lockFolder_, lockName_.c_str(), 0);
  ::close(lockFolder_);
}

bool PortClaim::lockOpened(int fd, std::string& refusal) const {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  refusal = portName_ + " is locked by another program";
  return false;
}

}  // namespace hvx::platform
