#pragma once
#include "runtime/export.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sysroot.h"

namespace hvx::platform {

// The Windows configuration files the hardware description can show, by file number.
enum ConfigFileId : int32_t {
  kConfigAutoexecBat = 1,
  kConfigAutoexecNt = 2,
  kConfigConfigSys = 3,
  kConfigConfigNt = 4,
  kConfigSystemIni = 5,
  kConfigWinIni = 6,
  kConfigHosts = 7,
  kConfigLmhostsSam = 8,
};

// "AUTOEXEC.BAT" ... "LMHOSTS.SAM"; "" for a number outside 1 to 8.
std::string_view configFileName(int32_t id);

// The folder that holds the files Linux has no counterpart of (AUTOEXEC.BAT, CONFIG.SYS, the
// INI files), under their own names. HVX_CONFIG_FILES_DIR names it until setConfigFilesFolder
// is called; "" means none. Exported, so that a program and its libraries share it.
HVX_EXPORT std::string configFilesFolder();
HVX_EXPORT void setConfigFilesFolder(std::string folder);

// Where a file number is read: HOSTS is /etc/hosts, LMHOSTS.SAM /etc/samba/lmhosts, the others
// <folder>/<name>, or the name alone when no folder is set. "" for a number outside 1 to 8.
std::string configFilePath(int32_t id);

// What reading a configuration file gave: its first bytes (all of it unless cut), or why
// nothing could be read.
struct ConfigFileText {
  enum class Status { Read, Missing, NotAFile };
  Status status = Status::Missing;
  std::string text;
  bool cut = false;   // the file is longer than the bytes read
};
ConfigFileText readConfigFileHead(int32_t id, const SysRoot& root, size_t maxBytes);

// The file's whole content; nullopt when it does not exist or cannot be read (or is larger
// than maxBytes). The /etc files are read through the SysRoot.
std::optional<std::string> readConfigFile(int32_t id, const SysRoot& root = SysRoot::system(),
                                          size_t maxBytes = 32u << 20);

}  // namespace hvx::platform
