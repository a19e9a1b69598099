#pragma once
// Folders watched through the kernel's file change notices (inotify): whether anything in them
// (a file written, made, removed or renamed, or the folder itself moved) may have changed since
// they were armed. Serves fixture trees, whose files tests change; the kernel's own files in
// /proc and /sys give no such notices. One thread at a time.
#include <string>
#include <vector>

#include "platform/sysroot.h"
#include "platform/unique_fd.h"

namespace hvx::platform {

class FolderWatch {
 public:
  // Starts watching afresh; notices from before are dropped. Unarmed when any folder cannot be
  // watched (missing, or the system's limit on watches reached).
  void arm(const SysRoot& root, const std::vector<std::string>& absoluteFolders);
  // True only when armed and nothing has happened in the folders since.
  bool untouched() const;
  void disarm() { notices_.reset(); }

 private:
  UniqueFd notices_{-1};
};

}  // namespace hvx::platform
