#pragma once
// Opening a path of a system tree so that nothing leads out of the tree: ".." stops at the
// root and a symbolic link, absolute or relative, is followed as if the tree were "/".
#include <string_view>

namespace hvx::platform {

// Opens `relative` (components below the folder `rootFd`) with `flags` (O_CLOEXEC is added).
// Uses openat2 with RESOLVE_IN_ROOT where the kernel has it, else openInRootByWalk; a lookup the
// kernel keeps refusing with EAGAIN (a rename or mount elsewhere raced it) is walked too.
// Returns the descriptor, or -1 with errno set.
int openInRoot(int rootFd, std::string_view relative, int flags);

// The same by walking one component at a time (each opened without following links, links
// read and resolved here). Serves kernels without openat2 and lookups that keep racing; also
// used directly by tests.
int openInRootByWalk(int rootFd, std::string_view relative, int flags);

}  // namespace hvx::platform
