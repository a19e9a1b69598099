#pragma once
// Files the kernel serves rather than stores (/proc, /sys, debugfs, cgroup and the like) are
// settings and reports of the running system, never a file of the user's: whatever they read
// as (most report a size of 0 and read as little or nothing), nothing is written into them.
// Told by the type of the file system the open file lies on (statfs f_type), so a link or a
// bind mount leading there is known too.
#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/export.h"

namespace hvxtest {

// True when `type` (statfs f_type) is one of the kernel's own file systems.
HVX_EXPORT bool isKernelFileSystem(int64_t type);

// What the file system the open file `fd` lies on is to a batch log: the kernel's own (never
// written), a network one (platform/network_file_system.h: a lease says nothing of other
// computers' opens, so none is asked for) or a disk of this computer's. nullopt, with errno set,
// when it cannot be told.
enum class FileSystemKind { kKernel, kNetwork, kLocal };
HVX_EXPORT std::optional<FileSystemKind> fileSystemKind(int fd);

// The f_type of the file system `fd` lies on, nullopt with errno set when it cannot be told.
// Tests put a fake in place of fstatfs; an empty function restores it.
using FileSystemTypeOf = std::function<std::optional<int64_t>(int fd)>;
HVX_EXPORT void setFileSystemTypeOf(FileSystemTypeOf probe);

}  // namespace hvxtest
