#pragma once
// What a file is beside its bytes: its owner and group, its mode and its extended attributes
// (its POSIX ACL among them, as "system.posix_acl_access"). A save that puts a new file in the
// place of an old one gives the new one all of that first, or learns that it cannot and writes
// into the old file instead.
#include <map>
#include <optional>
#include <string>

namespace hvx::platform {

// Every extended attribute of the file open as `fd` that this process can see, name to value.
// A file system without extended attributes (ENOTSUP) gives none; nullopt with errno when they
// cannot be listed or read.
std::optional<std::map<std::string, std::string>> extendedAttributes(int fd);

// Gives the new file open as `made` (this process's own, open for writing) what the file open as
// `old` has beside its bytes, each set only where the new file differs as fstat and the
// attributes' values report, so an ordinary save sets nothing: the owner and the group where
// this process may give them (root both; anyone a group they belong to, alone), then the mode (a
// change of owner clears the set-id bits), then every extended attribute the old file has and
// none it lacks (a label a security module gives every new file is the same already), and the
// mode once more where an ACL changed the group's bits. A file system that cannot change a
// file's mode at all (ENOSYS, EOPNOTSUPP: some FUSE ones) leaves the new file the mode it gives,
// as every file there has. "" once the new file has all of it; otherwise the first thing it
// cannot have, as a reason ("a new file cannot have its owner (uid 4321) here: Operation not
// permitted"), the rest given all the same.
std::string giveWhatItWas(int made, int old);

}  // namespace hvx::platform
