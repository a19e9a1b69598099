/*
 * Works out the folders in which the Files tab may delete, and deletes only inside them.
 * cleanupFoldersOf resolves each candidate with realpath and drops any that fail to resolve. It
 * also drops any that are at or under a system folder without being at or under a temporary one,
 * and keeps each real path once. userCleanupFolders supplies the effective user's home and
 * $TMPDIR. removeFoundFile tries platform::deleteOwnFile against each kept folder in turn, and
 * refusalReason words the outcome for the user.
 */
#include "desk/tools/cleanup_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace hvx::desk {
namespace {

// Folders of the system: nothing in them is the user's to clean up, whatever the account's
// home or $TMPDIR says.
constexpr const char* kSystemFolders[] = {"/bin", "/boot", "/dev",  "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                          "/opt", "/proc", "/run",  "/sbin", "/srv", "/sys",  "/usr",   "/var"};
constexpr const char* kTemporaryFolders[] = {"/tmp", "/var/tmp"};

std::string realFolder(const std::string& folder) {
  // Empty for an empty name or when realpath fails, as for a missing path; otherwise links and dot
  // parts are resolved, so later comparisons see real paths.
  if (folder.empty()) return {};
  char buffer[PATH_MAX];
  if (::realpath(folder.c_str(), buffer) == nullptr) return {};
  return buffer;
}

// /tmp itself and /tmp/a match the folder /tmp; /tmpx fails because path[4] is 'x', not '/'. An
// empty folder, as from a failed realFolder, matches nothing.
bool sameOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

bool inTemporaryFolder(const std::string& real) {
  for (const char* temp : kTemporaryFolders)
    if (sameOrBelow(real, temp) || sameOrBelow(real, realFolder(temp))) return true;
  return false;
}

bool inSystemFolder(const std::string& real) {
  // /var/tmp lies under /var and so counts here; cleanupFoldersOf keeps it through
  // inTemporaryFolder.
  if (real == "/") return true;
  for (const char* system : kSystemFolders)
    if (sameOrBelow(real, system)) return true;
  return false;
}

std::string accountHome() {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  // HOME is used only when the lookup fails, finds no entry or gives an empty home; with HOME
  // unset too the result is empty and realFolder drops it.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0')
    return found->pw_dir;
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

std::vector<std::string> cleanupFoldersOf(const std::string& home, const std::string& tmpdir) {
  std::vector<std::string> folders;
  for (const std::string& candidate : {home, tmpdir, std::string("/tmp"), std::string("/var/tmp")}) {
    const std::string real = realFolder(candidate);
    // With TMPDIR=/tmp both candidates resolve alike and the path is kept once; a home of / is
    // dropped as a system folder.
    if (real.empty() || (inSystemFolder(real) && !inTemporaryFolder(real))) continue;
    if (std::find(folders.begin(), folders.end(), real) == folders.end()) folders.push_back(real);
  }
  return folders;
}

std::vector<std::string> userCleanupFolders() {
  const char* tmpdir = std::getenv("TMPDIR");
  return cleanupFoldersOf(accountHome(), tmpdir != nullptr ? tmpdir : "");
}

platform::OwnFileRefusal removeFoundFile(const FoundFile& file, const std::vector<std::string>& folders) {
  platform::OwnFileCheck check;   // not forced: a file whose owner may not write it stays
  check.device = file.device;
  check.inode = file.inode;
  // deleteOwnFile refuses a file outside the folder before anything else, so each allowed
  // folder is tried in turn until one holds the file.
  for (const std::string& folder : folders) {
    check.insideFolder = folder;
    const platform::OwnFileRefusal result = platform::deleteOwnFile(file.path, check);
    // The first answer other than kOutsideFolder, success included, ends the search; an empty
    // folder list gives kOutsideFolder.
    if (result != platform::OwnFileRefusal::kOutsideFolder) return result;
  }
  return platform::OwnFileRefusal::kOutsideFolder;
}

std::string refusalReason(platform::OwnFileRefusal refusal) {
  using R = platform::OwnFileRefusal;
  switch (refusal) {
    case R::kNone: return {};
    case R::kMissing: return "The file no longer exists.";
    case R::kNotRegular: return "It is not a regular file.";
    case R::kNotOwned: return "The file belongs to another user.";
    case R::kReadOnly: return "The file is read-only.";
    case R::kOutsideFolder:
      return "Only files in your own folders (your home folder and the temporary folders) are removed; "
             "a file found elsewhere is listed only.";
    case R::kChanged: return "Another file now stands under the name that was found.";
    case R::kFailed: return "The system refused to delete it.";
  }
  return {};
}

}  // namespace hvx::desk
