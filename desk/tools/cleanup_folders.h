#pragma once
// Where the Files tab may delete: the user's own folders, that is the home folder and the
// temporary folders ($TMPDIR, /tmp, /var/tmp), never a system folder. This holds for root
// too, whose own folders are its home and the temporary folders. A search may look anywhere;
// what it finds elsewhere is listed, never removed.
#include <functional>
#include <string>
#include <vector>

#include "desk/tools/temp_file_search.h"
#include "platform/own_file.h"

namespace hvx::desk {

// The allowed folders as real paths, each once, from the given home and $TMPDIR (either may
// be empty) and the fixed temporary folders. A folder that is missing, is "/", or is or lies in
// a system folder (/etc, /usr, /var, /boot ...) is left out; /var/tmp and what lies in /tmp or
// /var/tmp stay.
std::vector<std::string> cleanupFoldersOf(const std::string& home, const std::string& tmpdir);

// The same for the running user: the home folder of the effective user's account (HOME when
// the account has none) and $TMPDIR.
std::vector<std::string> userCleanupFolders();

// The list the Files tab asks at each removal; tests give their own.
using CleanupFolders = std::function<std::vector<std::string>()>;

// Deletes a found file when it lies inside one of `folders` and passes every check of
// platform::deleteOwnFile (the user's own regular file, writable, still the file found);
// kOutsideFolder when it lies in none of them.
platform::OwnFileRefusal removeFoundFile(const FoundFile& file, const std::vector<std::string>& folders);

// Why a file was not deleted, in a sentence for the user.
std::string refusalReason(platform::OwnFileRefusal refusal);

}  // namespace hvx::desk
