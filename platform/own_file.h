#pragma once
// Deleting one of the user's own files, and nothing else: the clean-up tools delete only
// regular files that the user owns, without following links, checked again at the moment of
// unlinking.
#include <optional>
#include <string>
#include <sys/types.h>

namespace hvx::platform {

enum class OwnFileRefusal {
  kNone,          // deleted
  kMissing,       // the file (or its folder) is gone
  kNotRegular,    // a link, folder, device, socket or pipe
  kNotOwned,      // another user's file
  kReadOnly,      // the owner's write bit is clear and deletion is not forced
  kOutsideFolder, // not inside the folder the caller confines deletion to
  kChanged,       // another file now stands under the name that was found
  kFailed,        // the system refused the unlink
};

struct OwnFileCheck {
  bool force = false;                     // delete even when the owner's write bit is clear
  std::optional<std::string> insideFolder;  // the file must lie below this folder (links resolved)
  std::optional<dev_t> device;            // the file found earlier: same device and inode
  std::optional<ino_t> inode;
};

// Deletes `path` when it passes every check; what stopped it otherwise. The last path
// component is never followed; the check and the unlink use the same opened parent folder.
OwnFileRefusal deleteOwnFile(const std::string& path, const OwnFileCheck& check = {});

// True when the path names a regular file (not followed when a link) that the user owns.
bool isOwnRegularFile(const std::string& path);

}  // namespace hvx::platform
