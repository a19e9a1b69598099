#pragma once
// What this process did to batch logs and could not note in the record of batch logs, with why
// (written_logs.h). While the record does not tell what the process last did to a file, this
// does: a re-write of that file from this process is refused with that reason, never with what
// the stale record would suggest. Kept while the process lives, until a later change of the file
// is noted, and only for the very file the process wrote: it is known again by its device and
// inode under the name it was written by, and by its birth time where the file system gives one,
// or else by its size and its times of last modification and change as they were then. So a new
// file that another program makes on a reused inode is not taken for it.
#include <sys/types.h>

#include <optional>
#include <string>

namespace hvxtest::unwritten {

// This process changed the file (device, inode), which it wrote under `path`, and could not note
// that in the record because of `why`: kept, in place of what was kept for that file. Nothing is
// kept when `path` no longer names that file.
void keep(dev_t device, ino_t inode, const std::string& path, const std::string& why);

// A change of the file (device, inode) was noted in the record: what was kept for it goes.
void drop(dev_t device, ino_t inode);

// Why this process could not note its last change of the file (device, inode), while the name it
// wrote it under still holds that very file; nullopt otherwise.
std::optional<std::string> why(dev_t device, ino_t inode);

}  // namespace hvxtest::unwritten
