#pragma once
// The one judge of where a save of a whole file lands. Every write of a file the user names
// (and of the program's own files) asks it first, so a name is refused for the same reasons
// and with the same words wherever it is saved.
#include <sys/stat.h>

#include <string>

#include "platform/unique_fd.h"

namespace hvx::platform {

// What a save does when the name it is given is a symbolic link.
enum class AtLink {
  // The user's file: the file the link leads to is written and the link stays, as editors do.
  // A chain of links is followed, a relative target taken from the folder of the link that
  // holds it. A link that leads nowhere is refused with that reason: the name is taken, and a
  // file made through it would land wherever the link points. An existing file this user may
  // not write is refused rather than replaced.
  kWriteItsTarget,
  // A file the program keeps for itself: the link is replaced by the new file, so a link put
  // under the name can never lead the write to another file.
  kReplaceIt,
};

// Where a save lands: a name inside a folder held open, so what is written later is made in
// the folder that was judged, whatever happens to its path meanwhile.
struct SaveTarget {
  UniqueFd folder{-1};    // a path-only descriptor of the folder the file lands in
  std::string name;       // the file's name in that folder
  bool exists = false;    // a regular file stands there now (false: a new file is made)
  // Nothing at all stood under the name at the look (not even a link that a kReplaceIt save
  // replaces): the new file may take the name only while that still holds.
  bool nameFree = false;
  struct stat existing {};
  std::string shown;      // how messages name it: "\"path\"", or "\"target\" (where \"path\" leads)"
};

// Judges `path` by looking only (nothing is opened but path-only descriptors of folders and
// links). Every link on the way, in a folder of the path or under the name, is followed by
// this walk under the kernel's own rule for shared folders, whatever the system's setting and
// for root too: in a folder that anyone may write to and that has its sticky bit, a link is
// followed only when it belongs to the user saving or to the folder's owner. Refused, with
// "Cannot write <shown>: <reason>" in `error`: such a link of another user, a folder, FIFO,
// device or socket under the name or where a link leads, a link that leads nowhere or loops, a
// folder that does not exist or cannot be looked into, and (kWriteItsTarget) an existing file
// or a folder this user may not write.
bool judgeSaveTarget(const std::string& path, AtLink atLink, SaveTarget& found, std::string* error = nullptr);

// The absolute path of a folder held open, for messages; "." where /proc cannot say.
std::string folderPath(int folder);

}  // namespace hvx::platform
