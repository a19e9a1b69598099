#pragma once
// The installed programs as the package database lists them.
#include <string>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::utils {

struct InstalledProgram {
  std::string name;        // "bash 5.2.15-2+b2"
  std::string key;         // "bash:amd64" ("name" alone for architecture-independent packages)
  std::string uninstall;   // "apt-get remove bash:amd64", shown to the user, never run
};

// Packages whose files are installed (state "installed", "triggers-pending" or
// "triggers-awaited", whatever is wanted of them), in the database's order, from
// /var/lib/dpkg/status under the root.
std::vector<InstalledProgram> installedPrograms(const platform::SysRoot& root);

// Parses the text of a status file.
std::vector<InstalledProgram> parseDpkgStatus(const std::string& text);

}  // namespace hvx::utils
