#pragma once
#include <string>

namespace hvx::platform {

// The per-user folder for the files the program writes (logs, reports, temporary pages):
// HVX_DATA_DIR when set, else $XDG_DATA_HOME/Halvex, else ~/.local/share/Halvex. It is
// created (with its parents, private to the user) when `create` is true; the path is returned
// even when that fails, so the write that follows reports the error.
std::string userDataFolder(bool create = true);

// The folder of the running executable ("/opt/halvex/bin"); "" when it cannot be told.
std::string executableFolder();

// The folder of the executable or shared library that this code is linked into (each
// library linking the platform code gets its own answer); the executable's folder when the
// loader cannot tell.
std::string moduleFolder();

// The folder of the executable or shared library that holds `address`; "" when none does.
std::string folderOfAddress(const void* address);

// A path typed by the user with a leading "~/" in the home folder (HOME, else the password
// database's entry), as a shell reads it; any other path, and "~/..." when no home folder is
// known, as it is.
std::string expandHome(const std::string& path);

// "a" + "/" + "b" with exactly one slash between; `b` alone when `a` is empty.
std::string joinPath(const std::string& a, const std::string& b);

// The folder part of a path as typed: "." when it has none, "/" for a name in the root.
std::string folderOf(const std::string& path);

}  // namespace hvx::platform
