#include "platform/config_files.h"

#include <cstdlib>
#include <mutex>

#include "platform/paths.h"

namespace hvx::platform {
namespace {

constexpr std::string_view kNames[] = {"AUTOEXEC.BAT", "AUTOEXEC.NT", "CONFIG.SYS", "CONFIG.NT",
                                       "SYSTEM.INI",   "WIN.INI",     "HOSTS",      "LMHOSTS.SAM"};

std::mutex g_folderMutex;
std::optional<std::string> g_folder;  // set explicitly; else the environment decides

bool isSystemFile(int32_t id) { return id == kConfigHosts || id == kConfigLmhostsSam; }

}  // namespace

std::string_view configFileName(int32_t id) {
  if (id < 1 || id > 8) return {};
  return kNames[id - 1];
}

std::string configFilesFolder() {
  std::lock_guard lock(g_folderMutex);
  if (g_folder) return *g_folder;
  const char* env = std::getenv("HVX_CONFIG_FILES_DIR");
  return env != nullptr ? std::string(env) : std::string();
}

void setConfigFilesFolder(std::string folder) {
  std::lock_guard lock(g_folderMutex);
  g_folder = std::move(folder);
}

std::string configFilePath(int32_t id) {
  if (id == kConfigHosts) return "/etc/hosts";
  if (id == kConfigLmhostsSam) return "/etc/samba/lmhosts";
  const std::string_view name = configFileName(id);
  if (name.empty()) return "";
  return joinPath(configFilesFolder(), std::string(name));
}

std::optional<std::string> readConfigFile(int32_t id, const SysRoot& root, size_t maxBytes) {
  const std::string_view name = configFileName(id);
  if (name.empty()) return std::nullopt;
  std::optional<std::string> content;
  if (isSystemFile(id)) {
    if (root.isDirectory(configFilePath(id))) return std::nullopt;
    content = root.readFile(configFilePath(id), maxBytes + 1);
  } else {
    const std::string folder = configFilesFolder();
    // Without a folder there is no such file; never read the bare name from the current folder.
    if (folder.empty()) return std::nullopt;
    const SysRoot files("/");
    const std::string path = joinPath(folder, std::string(name));
    if (path.front() != '/' || files.isDirectory(path)) return std::nullopt;
    content = files.readFile(path, maxBytes + 1);
  }
  if (content && content->size() > maxBytes) return std::nullopt;
  return content;
}

}  // namespace hvx::platform
