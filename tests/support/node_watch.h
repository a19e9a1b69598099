#pragma once
// What happens to one file or device node while a test runs, as inotify reports it: whether
// it was opened, read, written or closed. Opens through a path-only descriptor (O_PATH) are
// not reported; every other open is, of device nodes and FIFOs too, whether or not it
// succeeds in acting on the device (an open the kernel refuses is not).
#include <sys/inotify.h>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace hvx::testsupport {

class NodeWatch {
 public:
  explicit NodeWatch(const std::string& path);
  ~NodeWatch();
  NodeWatch(const NodeWatch&) = delete;
  NodeWatch& operator=(const NodeWatch&) = delete;

  // False when the watch could not be set (the path is missing).
  bool watching() const { return watch_ >= 0; }
  // The events seen since the last call (IN_OPEN, IN_CLOSE_NOWRITE ...), or'ed together.
  uint32_t events();

 private:
  int fd_ = -1;
  int watch_ = -1;
};

// Makes a device node or FIFO at `path` (`mode` is S_IFCHR, S_IFBLK or S_IFIFO with its
// permissions; `numbers` for a device), opens it once read-only without waiting and checks
// that the open is seen: the control that tells "never opened" from "opens are not seen".
// nullopt when the node is ready to watch; otherwise why this machine cannot run the test.
std::optional<std::string> makeWatchableNode(const std::string& path, mode_t mode, dev_t numbers = 0);

}  // namespace hvx::testsupport
