#pragma once
// A pseudo-terminal inside a fixture system tree. Device paths of a tree are resolved inside
// it, so a tree's link to "/dev/pts/3" leads to <tree>/dev/pts/3, never to the machine's. To
// give a tree a terminal of the test's own, the machine's /dev/pts is shown (read-only) at
// <tree>/dev/pts in a mount namespace of this process only: the machine's mounts are not
// touched, and everything goes with the process.
#include <string>

namespace hvx::testsupport {

// A device's numbers as a tree's sysfs lists them in its "dev" file ("136:3\n"), so that the
// tree names the test's terminal as what it is; "" when the device cannot be looked at.
std::string deviceNumbersText(const std::string& device);

// Gives this process a mount namespace of its own, once: as root directly, otherwise inside a
// user namespace of its own (where the process keeps its user id), which needs a process that
// has started no thread yet, so call it early. False with the reason when neither is allowed.
bool ownMountNamespace(std::string& why);

// /dev/pts shown at <tree>/dev/pts while it lives; the tree's links to "/dev/pts/N" then lead
// to the test's terminals. available() is false, with the reason, where the process may not
// have a mount namespace of its own (tests skip then).
class PtsInTree {
 public:
  explicit PtsInTree(const std::string& tree);
  ~PtsInTree();
  PtsInTree(const PtsInTree&) = delete;
  PtsInTree& operator=(const PtsInTree&) = delete;
  bool available() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string target_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace hvx::testsupport
