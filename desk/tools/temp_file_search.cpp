/*
 * Finds temporary files under a folder. The constructor reads the mount table once and sorts each
 * mount point into a pseudo or a real list. run returns at once for a start inside a pseudo mount;
 * otherwise it hands the settings to a Walk, which recurses depth-first. The Walk reports each
 * folder, matches each regular file and skips pseudo mount points, links and folders already seen.
 * searchRoots offers start folders from the environment and the real mounts.
 */
#include "desk/tools/temp_file_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace hvx::desk {
namespace {

constexpr int kMaxDepth = 256;

// Mount points are written with octal escapes for blanks and the like.
std::string unescapeMount(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape is a backslash and three octal digits, so "my\040disk" becomes "my disk"; anything
    // else is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool endsWithFour(const std::string& name, const std::string& suffix) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, suffix) == 0;
}

struct Walk {
  const TempSearchSettings& settings;
  std::vector<FoundFile>& found;
  const TempFileSearch::FolderHook& onFolder;
  const TempFileSearch::StopRequested& stop;
  const std::set<std::string>& pseudo;
  // Keyed by device and inode rather than path, since bind mounts give one folder several paths.
  std::set<std::pair<dev_t, ino_t>> visited;
  bool stopped = false;

  bool stopNow() {
    // Once the callback has asked to stop, it is not asked again, and every later check answers
    // true.
    if (!stopped && stop && stop()) stopped = true;
    return stopped;
  }

  bool matches(const std::string& name, const struct stat& st) const {
    // With the filter on, a file owned by anyone but the effective user is left out.
    if (settings.systemFilter && st.st_uid != ::geteuid()) return false;
    if (settings.lookFor == "(size = 0)") return st.st_size == 0;
    // substr(1) drops the "*", leaving a four-byte ending such as ".tmp" to compare with the
    // name's last four bytes.
    if (settings.lookFor == "*.tmp" || settings.lookFor == "*.bak") return endsWithFour(name, settings.lookFor.substr(1));
    return false;
  }

  void folder(const fs::path& path, int depth) {
    if (depth > kMaxDepth || stopNow()) return;
    struct stat self {};
    // lstat is used here, so a link to a folder is not a folder and is never entered.
    if (::lstat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return;
    if (!visited.insert({self.st_dev, self.st_ino}).second) return;
    if (onFolder) onFolder(path.string());

    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    std::vector<fs::path> files, folders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;   // an unreadable folder ends this branch with what it gave so far
      const fs::file_status status = it->symlink_status(ec);
      if (ec) continue;
      if (fs::is_directory(status)) folders.push_back(it->path());
      else if (fs::is_regular_file(status)) files.push_back(it->path());
    }
    // Sorting by path fixes the order of the results, whatever order the directory lists its
    // entries in.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    const bool checkEachFile = settings.lookFor == "*.tmp" || settings.lookFor == "*.bak";
    for (const fs::path& file : files) {
      // Only the name-pattern searches ask before each file; "(size = 0)" asks between folders
      // only.
      if (checkEachFile && stopNow()) return;
      struct stat st {};
      if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      const std::string name = file.filename().string();
      if (matches(name, st)) found.push_back({name, file.string(), st.st_dev, st.st_ino});
    }
    if (!settings.subfolders) return;
    for (const fs::path& sub : folders) {
      if (stopNow()) return;
      // This is an exact match against the mount list, so only a pseudo mount point itself is
      // skipped, not a folder whose name merely begins the same way.
      if (pseudo.count(sub.string()) != 0) continue;
      folder(sub, depth + 1);
    }
  }
};

}  // namespace

bool isPseudoFileSystem(const std::string& type) {
  static const std::set<std::string> types = {
      "proc",   "sysfs",  "devtmpfs",  "devpts",   "cgroup",  "cgroup2", "securityfs", "debugfs",    "tracefs",
      "pstore", "bpf",    "mqueue",    "hugetlbfs", "configfs", "fusectl", "autofs",    "binfmt_misc", "efivarfs",
      "nsfs",   "selinuxfs", "rpc_pipefs", "nfsd", "ramfs", "overlay_internal"};
  return types.count(type) != 0;
}

TempFileSearch::TempFileSearch(const platform::SysRoot& mounts) {
  const auto text = mounts.readFile("/proc/self/mounts");
  // Without a readable mount table both lists stay empty, so no pseudo file system is skipped.
  if (!text) return;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    // Lines with fewer than three fields are skipped, and a mount point listed twice is kept once
    // in its list.
    if (!(fields >> device >> point >> type)) continue;
    point = unescapeMount(point);
    auto& list = isPseudoFileSystem(type) ? pseudo_ : real_;
    if (std::find(list.begin(), list.end(), point) == list.end()) list.push_back(point);
  }
}

void TempFileSearch::run(const TempSearchSettings& settings, std::vector<FoundFile>& found, const FolderHook& onFolder,
                         const StopRequested& stop) const {
  const std::set<std::string> pseudo(pseudo_.begin(), pseudo_.end());
  // A start inside a pseudo file system finds nothing there.
  std::error_code ec;
  // The canonical form lets a start given through a link or with ".." be checked against the mount
  // points.
  const std::string start = fs::weakly_canonical(settings.folder, ec).string();
  for (const std::string& point : pseudo_) {
    if (point == "/") continue;
    // The added "/" keeps "/processes" from matching "/proc", while "/proc" and "/proc/1" both end
    // the search.
    if (start == point || start.compare(0, point.size() + 1, point + "/") == 0) return;
  }
  Walk walk{settings, found, onFolder, stop, pseudo, {}, false};
  walk.folder(settings.folder, 0);
}

std::vector<std::string> TempFileSearch::searchRoots() const {
  std::vector<std::string> roots;
  auto add = [&roots](const std::string& path) {
    if (!path.empty() && std::find(roots.begin(), roots.end(), path) == roots.end()) roots.push_back(path);
  };
  if (const char* tmp = std::getenv("TMPDIR")) add(tmp);
  add("/tmp");
  add("/var/tmp");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_CACHE_HOME falls back to $HOME/.cache; with neither of them set, no cache folder
  // is added.
  if (cache != nullptr && *cache != '\0') add(cache);
  else if (home != nullptr) add(std::string(home) + "/.cache");
  for (const std::string& point : real_) add(point);
  return roots;
}

}  // namespace hvx::desk
