/*
 * Arms one non-blocking inotify descriptor over the folders, then asks through a zero-timeout poll
 * whether any notice has queued; a descriptor of -1 means unarmed to both methods.
 */
#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>

namespace hvx::platform {

void FolderWatch::arm(const SysRoot& root, const std::vector<std::string>& absoluteFolders) {
  notices_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
  for (const std::string& folder : absoluteFolders) {
    if (notices_.get() < 0) return;
    // One folder that cannot be watched leaves everything unarmed, and the next turn's check ends
    // the loop.
    if (::inotify_add_watch(notices_.get(), root.path(folder).c_str(), kChanges) < 0) notices_.reset();
  }
}

bool FolderWatch::untouched() const {
  if (notices_.get() < 0) return false;
  pollfd watch{notices_.get(), POLLIN, 0};
  return ::poll(&watch, 1, 0) == 0;
}

}  // namespace hvx::platform
