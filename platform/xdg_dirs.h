#pragma once
// The desktop's base folders as the XDG variables of this session name them, with the
// defaults the desktop uses when a variable is unset or empty.
#include <string>
#include <vector>

namespace hvx::platform {

std::string xdgDataHome();                 // $XDG_DATA_HOME, ~/.local/share
std::vector<std::string> xdgDataDirs();    // $XDG_DATA_DIRS, /usr/local/share:/usr/share
std::string xdgConfigHome();               // $XDG_CONFIG_HOME, ~/.config
std::vector<std::string> xdgConfigDirs();  // $XDG_CONFIG_DIRS, /etc/xdg

// The parts of a colon-separated list (PATH and the like), empty parts dropped.
std::vector<std::string> splitSearchPath(const std::string& list);
// The value of an environment variable, `fallback` when unset or empty.
std::string environmentOr(const char* name, const std::string& fallback);

}  // namespace hvx::platform
