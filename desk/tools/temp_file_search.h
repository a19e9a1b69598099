#pragma once
// The search of the clean-up window's Files tab: temporary files (names ending ".tmp" or
// ".bak", or empty files) in a folder and, on request, its subfolders. Directory links are
// never followed, pseudo file systems (/proc, /sys and the like) are not entered, and a folder
// that cannot be read, or one already walked (a loop through bind mounts), ends that branch
// only.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::desk {

struct TempSearchSettings {
  std::string folder;
  std::string lookFor;        // "*.tmp", "*.bak" or "(size = 0)"; any other text finds nothing
  bool subfolders = true;
  bool systemFilter = false;  // leave out files with the system attribute (another user's files)
  bool volumeFilter = false;  // leave out volume-label files (there are none here)
};

struct FoundFile {
  std::string name;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

class TempFileSearch {
 public:
  // Called before each folder's files are looked at, with the folder's path (the window serves
  // its events there and shows the path).
  using FolderHook = std::function<void(const std::string& folder)>;
  // Asked between folders and, for "*.tmp" and "*.bak", before each file; true ends the search.
  using StopRequested = std::function<bool()>;

  // `mounts` is read for the pseudo file systems: /proc/self/mounts through the root.
  explicit TempFileSearch(const platform::SysRoot& mounts = platform::SysRoot::system());

  // Appends what it finds to `found` in walk order (files of a folder by name, then its
  // subfolders by name).
  void run(const TempSearchSettings& settings, std::vector<FoundFile>& found, const FolderHook& onFolder = {},
           const StopRequested& stop = {}) const;

  // Mount points of pseudo file systems.
  const std::vector<std::string>& pseudoMounts() const { return pseudo_; }
  // Where a user would look: the temporary folders ($TMPDIR, /tmp, /var/tmp, the cache folder)
  // and the mount points of real file systems, each once.
  std::vector<std::string> searchRoots() const;

 private:
  std::vector<std::string> pseudo_;
  std::vector<std::string> real_;
};

// True for the file system types that hold no user files (proc, sysfs, cgroup2, …).
bool isPseudoFileSystem(const std::string& type);

}  // namespace hvx::desk
