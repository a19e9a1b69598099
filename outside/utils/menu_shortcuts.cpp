/*
 * Finds desktop entries whose program cannot be found, and deletes such entries from the user's
 * own folder. invalidShortcuts walks each folder from applicationFolders once per resolved path,
 * recursing through real subfolders in path order. Each .desktop regular file, or link to one,
 * goes to missingProgramOf, which reads the [Desktop Entry] group and checks TryExec, then the
 * Exec program, with programExists. deleteInvalidShortcut repeats these checks on one path and
 * passes the unlink to platform::deleteOwnFile, bounded by userApplicationFolder and by the file's
 * device and inode.
 */
#include "outside/utils/menu_shortcuts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/own_file.h"
#include "platform/regular_file.h"
#include "platform/xdg_dirs.h"

namespace fs = std::filesystem;

namespace hvx::utils {
namespace {

// A file that cannot be read within this size gives empty text, and empty text never counts as
// invalid.
constexpr size_t kMaxDesktopFile = 1 << 20;
// The top folder is depth 0, so subfolders up to 16 levels below it are read.
constexpr int kMaxDepth = 16;

// The first word of an Exec line: quotes removed, a leading "env" and its assignments skipped.
std::string programOfExec(const std::string& exec) {
  // Example: `env LANG=C "/opt/my app/run" %u` splits into env, LANG=C, "/opt/my app/run" and %u,
  // so the result is "/opt/my app/run".
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      // Inside quotes a backslash keeps the next character literally, so \" adds a quote.
      if (c == '\\' && i + 1 < exec.size()) word += exec[++i];
      else if (c == '"') quoted = false;
      else word += c;
    } else if (c == '"') {
      // An opening quote starts a word even if it stays empty, so `""` yields an empty word.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  size_t i = 0;
  if (i < words.size() && words[i] == "env") {
    ++i;
    while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
  }
  return i < words.size() ? words[i] : "";
}

// A desktop entry's text, read only when the path (or the file a link leads to) is a regular
// file: a FIFO would block the read for ever, a device would act on it.
std::string readSmallFile(const fs::path& path) {
  return platform::readRegularFile(path.string(), kMaxDesktopFile).value_or(std::string());
}

void walk(const fs::path& folder, int depth, std::vector<InvalidShortcut>& out) {
  if (depth > kMaxDepth) return;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  std::vector<fs::directory_entry> entries;
  // An error while listing stops the listing, but the entries already collected are still checked.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  // Sorting makes the output order independent of the order the directory returns.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : entries) {
    // symlink_status does not follow links, so a link to a folder is neither walked nor counted as
    // a directory.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      walk(entry.path(), depth + 1, out);
    } else if (entry.path().extension() == ".desktop" && (fs::is_regular_file(status) || fs::is_symlink(status))) {
      // A link counts only when it leads to a regular file; one to a FIFO, a device or a
      // folder is skipped.
      if (fs::is_symlink(status) && !fs::is_regular_file(fs::status(entry.path(), ec))) continue;
      const std::string missing = missingProgramOf(readSmallFile(entry.path()));
      if (!missing.empty()) out.push_back({entry.path().string(), missing});
    }
  }
}

}  // namespace

std::vector<std::string> applicationFolders() {
  // The user's folder comes first, ahead of the system folders.
  std::vector<std::string> folders{userApplicationFolder()};
  for (const std::string& dir : platform::xdgDataDirs()) folders.push_back((fs::path(dir) / "applications").string());
  return folders;
}

std::string userApplicationFolder() {
  return (fs::path(platform::xdgDataHome()) / "applications").string();
}

bool programExists(const std::string& program) {
  if (program.empty()) return false;
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  // A name containing a slash is checked as a path, relative to the working directory when it does
  // not start with one; stat follows links, so a link to an executable counts.
  if (program.find('/') != std::string::npos) return executable(program);
  for (const std::string& dir : platform::splitSearchPath(platform::environmentOr("PATH", "")))
    if (executable((fs::path(dir) / program).string())) return true;
  return false;
}

std::string missingProgramOf(const std::string& text) {
  std::istringstream in(text);
  std::string line, group, type, exec, tryExec, hidden;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    // Only keys in the [Desktop Entry] group count, and localized keys such as "Exec[de]" never
    // match exactly.
    if (group != "[Desktop Entry]") continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    value.erase(0, value.find_first_not_of(' '));
    if (key == "Type") type = value;
    else if (key == "Exec") exec = value;
    else if (key == "TryExec") tryExec = value;
    else if (key == "Hidden") hidden = value;
  }
  // Hidden entries and entries of a type other than Application are never judged; a missing Type
  // is treated as Application.
  if (hidden == "true" || (!type.empty() && type != "Application")) return {};
  if (!tryExec.empty() && !programExists(tryExec)) return tryExec;
  const std::string program = programOfExec(exec);
  if (!program.empty() && !programExists(program)) return program;
  return {};
}

std::vector<InvalidShortcut> invalidShortcuts() {
  std::vector<InvalidShortcut> out;
  std::vector<std::string> seen;
  for (const std::string& folder : applicationFolders()) {
    std::error_code ec;
    const std::string real = fs::weakly_canonical(folder, ec).string();
    // Resolving the path means a folder named twice, through links or a trailing slash, is walked
    // once.
    if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;   // listed twice in the variables
    seen.push_back(real);
    walk(folder, 0, out);
  }
  return out;
}

bool deleteInvalidShortcut(const std::string& path) {
  if (fs::path(path).extension() != ".desktop" || !platform::isOwnRegularFile(path)) return false;
  // Rechecked just before deleting, so an entry whose program has since appeared is kept.
  if (missingProgramOf(readSmallFile(path)).empty()) return false;
  platform::OwnFileCheck check;
  check.insideFolder = userApplicationFolder();
  struct stat st {};
  // lstat takes the identity of the name itself rather than a link's target, so deleteOwnFile can
  // refuse if the name comes to name another node.
  if (::lstat(path.c_str(), &st) != 0) return false;
  check.device = st.st_dev;
  check.inode = st.st_ino;
  return platform::deleteOwnFile(path, check) == platform::OwnFileRefusal::kNone;
}

}  // namespace hvx::utils
