#pragma once
// A system tree whose disk sda has one partition per mount point given, mounted in that order,
// so that they become the fixed drives C:, D:, E: ... (the first mount point should be "/").
// A tree's mount points are folders of the tree: a test makes the ones it wants present with
// makeFolder and leaves the others out.
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

class MountPointTree {
 public:
  explicit MountPointTree(const std::vector<std::string>& mountPoints);

  const std::string& rootPath() const { return root_.path(); }
  // The tree's folder for an absolute path of the tree ("/etc" -> "<root>/etc").
  std::string folderOf(const std::string& absolute) const { return root_.path() + absolute; }
  // Makes that folder (and the ones above it) and returns it.
  std::string makeFolder(const std::string& absolute) const;

 private:
  TempFolder root_{"hvx-mount-tree"};
};

}  // namespace hvx::testsupport
