#include "platform/config_files.h"

#include <cstdlib>
#include <filesystem>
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

ConfigFileText readConfigFileHead(int32_t id, const SysRoot& root, size_t maxBytes) {
  ConfigFileText result;
  const std::string_view name = configFileName(id);
  if (name.empty()) return result;
  // The /etc files come through the system root, the others from the configured folder
  // (without one there is no such file; never the bare name in the current folder).
  const SysRoot files("/");
  const SysRoot& source = isSystemFile(id) ? root : files;
  std::string path = configFilePath(id);
  if (!isSystemFile(id) && (configFilesFolder().empty() || path.empty() || path.front() != '/')) return result;
  std::error_code ec;
  const auto status = std::filesystem::status(source.path(path), ec);
  if (ec || !std::filesystem::exists(status)) return result;
  // A folder, a device, a pipe or a socket under a configuration file's name is no file to
  // show (a device or pipe could also be endless or block).
  if (!std::filesystem::is_regular_file(status)) {
    result.status = ConfigFileText::Status::NotAFile;
    return result;
  }
  auto content = source.readFile(path, maxBytes + 1);
  if (!content) return result;
  result.status = ConfigFileText::Status::Read;
  if (content->size() > maxBytes) {
    content->resize(maxBytes);
    result.cut = true;
  }
  result.text = std::move(*content);
  return result;
}

std::optional<std::string> readConfigFile(int32_t id, const SysRoot& root, size_t maxBytes) {
  ConfigFileText file = readConfigFileHead(id, root, maxBytes);
  if (file.status != ConfigFileText::Status::Read || file.cut) return std::nullopt;
  return std::move(file.text);
}

}  // namespace hvx::platform
