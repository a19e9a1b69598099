#pragma once
// Menu shortcuts: the .desktop files under the XDG application folders, and those whose
// program cannot be found.
#include <string>
#include <vector>

namespace hvx::utils {

struct InvalidShortcut {
  std::string path;     // the .desktop file
  std::string target;   // the program it names (TryExec when that is the missing one)
};

// $XDG_DATA_HOME/applications (~/.local/share/applications) first, then the applications
// folder of each $XDG_DATA_DIRS entry (/usr/local/share:/usr/share).
std::vector<std::string> applicationFolders();
// The user's own folder, the only one deletion is allowed in.
std::string userApplicationFolder();

// The program a desktop entry runs or tries, when it is missing; "" when the entry is sound
// (or names no program at all). `text` is the file's content.
std::string missingProgramOf(const std::string& text);

// True when `program` is an executable path, or a bare name found on PATH.
bool programExists(const std::string& program);

// Every invalid shortcut, folder by folder, files in name order; folders are walked without
// following directory links, and an unreadable folder ends only its own branch.
std::vector<InvalidShortcut> invalidShortcuts();

// Deletes an invalid shortcut of the user's own folder, checking again just before unlinking
// that it is still invalid and still the user's own regular file there. True when deleted.
bool deleteInvalidShortcut(const std::string& path);

}  // namespace hvx::utils
