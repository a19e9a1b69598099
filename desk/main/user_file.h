#pragma once
// The program's own files in the user's folders (the settings file, the session log, the
// data folder's lock) are looked at before they are used: a FIFO, a device or a link to one is
// never opened for reading, so a wrong file there can neither hold the program nor feed it
// endless data. What cannot serve is moved aside, never deleted, and never onto a name that is
// taken: the user may want what was in it, and in whatever already bears the new name.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/regular_file.h"

namespace hvx::desk {

// Why the file is no regular file ("it is not a regular file", "it is a link that leads
// nowhere", "it cannot be opened (...)", in platform::regularFileProblem's words); nullopt when
// it is one, or when nothing is there yet (platform::isNothingThere). Links are followed;
// nothing is opened.
std::optional<std::string> notRegularFileReason(const std::string& path);

// Where moveAside put a file, or why it is still where it was.
struct MovedAside {
  std::string to;        // the name it bears now; empty when it was not moved
  std::string whyNot;    // when not moved: "no free name is left beside it", or the system's words
  explicit operator bool() const { return !to.empty(); }
};

// How many names beside a file moveAside tries before it gives up.
inline constexpr int kSetAsideNames = 1000;

// Moves whatever stands under `path` (a link itself, not what it leads to) to the first free
// name beside it: "<name>.bad-2026-12-12" for the day the process clock (hvx::clock()) gives,
// then "<name>.bad-2026-12-12-093000", "<name>.bad-2026-12-12-093000-2" and so on, kSetAsideNames
// names in all. A name that is taken is never replaced: each move is platform::renameIfFree
// (a folder, or anything on a file system that can make no such move, is not moved then, and
// `whyNot` says so). When every name is taken, or the move fails, the file stays where it is.
// `expected`, when given, is what the caller judged (lstat): when another node was moved, it is
// put back and the move counts as failed ("it changed while it was being moved").
MovedAside moveAside(const std::string& path, const struct stat* expected = nullptr);

}  // namespace hvx::desk
