/*
 * Resolves the XDG base folders from the environment: each getter asks environmentOr for its
 * variable, falls back to a fixed default when it is unset or empty, and the list getters split
 * the result with splitSearchPath.
 */
#include "platform/xdg_dirs.h"

#include <cstdlib>
#include <sstream>

namespace hvx::platform {

std::string environmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> splitSearchPath(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  std::string part;
  // Empty parts are dropped, so "a::b:" gives {"a", "b"} and "" gives no parts at all.
  while (std::getline(in, part, ':'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string xdgDataHome() { return environmentOr("XDG_DATA_HOME", environmentOr("HOME", "") + "/.local/share"); }

std::vector<std::string> xdgDataDirs() {
  return splitSearchPath(environmentOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
}

std::string xdgConfigHome() { return environmentOr("XDG_CONFIG_HOME", environmentOr("HOME", "") + "/.config"); }

std::vector<std::string> xdgConfigDirs() { return splitSearchPath(environmentOr("XDG_CONFIG_DIRS", "/etc/xdg")); }

}  // namespace hvx::platform
