#pragma once
// Giving a file a name only while nothing bears that name: the one way a file is moved aside
// and a new file is saved, so a file another program makes under the name at the last moment
// is never replaced.
#include <sys/stat.h>

#include <string>

namespace hvx::platform {

// Takes the name `name` away from `folder` only while it still names `node` (a file this program
// made or named itself): a node another program put under the name meanwhile keeps it.
void unlinkIfStill(int folder, const std::string& name, const struct stat& node);

// Makes a new file `stem` + "-<pid>-<n>" in `folder`, under a name nothing bore (O_EXCL, and
// never through a link), open for writing and reading; a save's temporary file, or a copy of a
// file's old bytes. -1 with errno when none can be made; `name` is the name taken.
int createUnderFreeName(int folder, const std::string& stem, mode_t mode, std::string& name);

enum class RenameIfFree {
  kRenamed,     // the node bears the new name and no longer the old one
  kNameTaken,   // something bears the new name already: nothing was moved
  kNoSafeWay,   // this file system offers no move that refuses a taken name: nothing was moved
  kFailed,      // the system refused, or the old name changed on the way: `why` says which
};

// Gives the node under `from` (a link itself, not what it leads to) the name `to`; each name is
// taken from its folder descriptor (or AT_FDCWD). The move is one rename that refuses a taken
// name. Where the file system lacks that rename (EINVAL, ENOSYS: some network ones), the node
// gets a second link under `to`, which refuses a taken name as well, and then loses `from`, but
// only while `from` still names the node just linked: when another node took it in between,
// that node is left alone, the moved one keeps `to`, and the answer is kFailed ("it changed
// while it was being moved"). A folder cannot have a second name, and some file systems make
// none (EPERM, EOPNOTSUPP): then nothing moves (kNoSafeWay, with `why` saying so), since a plain
// rename would replace whatever appeared under `to` meanwhile.
RenameIfFree renameIfFree(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                          std::string& why);

}  // namespace hvx::platform
