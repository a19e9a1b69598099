#pragma once
// Writing a file's new content into the file itself, for a save that cannot put a new file in
// its place without changing its owner, group, rights or attributes (another user's file this
// user may write, a group the saver is not in, an ACL or attribute a new file cannot have). The
// node stays, so the file keeps all of them and every name it has; a reader may see it while it
// is written. Its old bytes are kept first, so a failed write leaves it as it was.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace hvx::platform {

// Old bytes up to this size are kept in memory while the file is written; a larger file's are
// kept in a copy beside it.
inline constexpr off_t kOldBytesKeptInMemory = off_t{16} << 20;

struct InPlaceWrite {
  int error = 0;          // 0: the file holds the new content, flushed
  std::string oldBytes;   // on failure, what became of the old content, to be told
};

// Writes `content` into the regular file open as `fd` (for reading and writing), named `name` in
// `folder`, in place of all it held: from its start, then cut to the new length and flushed to
// the disk. Its old bytes are kept first (in memory up to kOldBytesKeptInMemory, otherwise in a
// copy under a free name beside it, "<name>.old-<pid>-<n>") and put back when the write fails (a
// full disk, a file-size limit); the copy goes once it is not needed. When the old bytes cannot
// be put back, they are kept (or left) in such a copy, which `oldBytes` names under the folder
// path `place`.
InPlaceWrite writeIntoFile(int folder, const std::string& place, const std::string& name, int fd,
                           std::string_view content);

}  // namespace hvx::platform
