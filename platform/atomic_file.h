#pragma once
#include <string>
#include <string_view>

namespace hvx::platform {

// What a whole-file write does when the name it is given is a symbolic link.
enum class AtLink {
  // The user's file: the file the link leads to is written and the link stays, as editors do.
  // A chain of links is followed, a relative target taken from the folder of the link that
  // holds it. A link that leads nowhere is refused with that reason: the name is taken, and a
  // file made through it would land wherever the link points.
  kWriteItsTarget,
  // A file the program keeps for itself: the link is replaced by the new file, so a link put
  // under the name can never lead the write to another file.
  kReplaceIt,
};

// Writes a whole file so that readers see either the old content or the new, never a part:
// the content goes to a temporary file in the folder of the file written (so the rename stays
// on one file system), is flushed to the disk and then renamed over it. Only a regular file is
// ever replaced: a folder, FIFO, device or socket under the name, or where a link leads, is
// refused before anything is written. An existing file keeps its permissions and, where this
// process may give it, its owner. On failure every file is left as it was, the temporary file
// is removed, and `error` (when given) says why, naming the file the write was meant for.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr,
                         AtLink atLink = AtLink::kWriteItsTarget);

}  // namespace hvx::platform
