/*
 * Turns typed paths into usable ones and finds the folders the program works from: home expansion,
 * joining, folder part, the per-user data folder chosen from the environment, and the folder of
 * the executable or of a loaded module. folderOfAddress asks the loader through dladdr, but for
 * the main program defers to the kernel's /proc/self/exe via executableFolder. moduleFolder passes
 * a local function of this file, so the answer is whichever module this code is linked into.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sysroot.h"

namespace hvx::platform {
namespace fs = std::filesystem;

namespace {

std::string homeFolder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "";
}

std::string parentOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.string();
}

// Anchors a local symbol of this module for dladdr.
void moduleAnchor() {}

}  // namespace

std::string expandHome(const std::string& path) {
  // Only a "~/" prefix expands; "~" alone or "~user/x" is returned unchanged.
  if (path.rfind("~/", 0) != 0) return path;
  const std::string home = homeFolder();
  // With HOME "/home/a", "~/notes" gives joinPath("/home/a", "notes") = "/home/a/notes".
  return home.empty() ? path : joinPath(home, path.substr(2));
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/etc" gives "/", "a/b/c" gives "a/b", and "a/" gives "a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const bool aSlash = a.back() == '/';
  const bool bSlash = b.front() == '/';
  // "a/" and "/b" give "a/b"; only one of the two slashes is dropped.
  if (aSlash && bSlash) return a + b.substr(1);
  if (aSlash || bSlash) return a + b;
  return a + "/" + b;
}

std::string userDataFolder(bool create) {
  std::string folder;
  if (const char* explicitFolder = std::getenv("HVX_DATA_DIR"); explicitFolder != nullptr && *explicitFolder != '\0') {
    folder = explicitFolder;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    folder = joinPath(xdg, "Halvex");
  } else {
    folder = joinPath(joinPath(homeFolder(), ".local/share"), "Halvex");
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (create) {
    std::error_code ec;
    if (fs::create_directories(folder, ec)) {
      // owner_all is applied only when create_directories reports a creation; errors are ignored
      // through ec so the path is still returned.
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
  }
  return folder;
}

std::string executableFolder() {
  // The process's own executable, never a fixture: this is the live /proc.
  const SysRoot live("/");
  auto target = live.readLink("/proc/self/exe");
  // A missing, empty or relative link target gives "".
  if (!target || target->empty() || target->front() != '/') return "";
  return parentOf(*target);
}

std::string folderOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') {
    return "";
  }
  // For the main executable the loader gives the name it was started by (argv[0], perhaps a
  // bare name found on PATH); the kernel's answer is the sure one there.
  if (std::strcmp(info.dli_fname, program_invocation_name) == 0) return executableFolder();
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::absolute(info.dli_fname, ec), ec);
  if (ec) return "";
  return file.parent_path().string();
}

std::string moduleFolder() {
  const std::string folder = folderOfAddress(reinterpret_cast<const void*>(&moduleAnchor));
  return folder.empty() ? executableFolder() : folder;
}

}  // namespace hvx::platform
