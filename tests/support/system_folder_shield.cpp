/*
 * Mounts a small tmpfs, in the process's own mount namespace, over each listed folder that exists,
 * and detaches them all again when the object goes; one failed mount undoes every mount made
 * before it.
 */
#include "tests/support/system_folder_shield.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tests/support/pts_in_tree.h"

namespace hvx::testsupport {

SystemFolderShield::SystemFolderShield(const std::vector<std::string>& folders) {
  if (!ownMountNamespace(reason_)) return;
  const std::string options = "size=" + std::to_string(kStandInBytes) + ",mode=0755";
  for (const std::string& folder : folders) {
    struct stat info {};
    // A missing path or a path that is not a folder is skipped rather than failed, so it never
    // shows in shielded().
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;  // nothing to shield
    if (::mount("hvx-stand-in", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      reason_ = "no stand-in can be mounted over " + folder + " (" + std::strerror(errno) + ")";
      for (const std::string& done : mounted_) ::umount2(done.c_str(), MNT_DETACH);
      mounted_.clear();
      return;
    }
    mounted_.push_back(folder);
  }
  available_ = true;
}

SystemFolderShield::~SystemFolderShield() {
  for (const std::string& folder : mounted_) ::umount2(folder.c_str(), MNT_DETACH);
}

}  // namespace hvx::testsupport
