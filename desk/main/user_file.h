#pragma once
// The program's own files in the user's folders (the settings file, the session log) are looked
// at before they are used: a FIFO, a device or a link to one is never opened for reading, so a
// wrong file there can neither hold the program nor feed it endless data. What cannot serve is
// moved aside, never deleted: the user may want what was in it.
#include <optional>
#include <string>

#include "platform/regular_file.h"

namespace hvx::desk {

// Why the file is no regular file ("it is not a regular file", "it is a link that leads
// nowhere", "it cannot be opened (...)", in platform::regularFileProblem's words); nullopt when
// it is one, or when nothing is there yet (platform::isNothingThere). Links are followed;
// nothing is opened.
std::optional<std::string> notRegularFileReason(const std::string& path);

// A free name beside the file to move it to: "<name>.bad-2026-12-12", or with the time and a
// number where that name is taken.
std::string setAsidePath(const std::string& path);

}  // namespace hvx::desk
