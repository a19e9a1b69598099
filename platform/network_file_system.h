#pragma once
// Whether a file lies on a file system that other computers write too. There the kernel's word on
// who has a file open (a lease) speaks only of this computer: NFS version 4 without a delegation
// and SMB without an oplock refuse every lease as if another program had the file open, NFS
// version 3 grants none at all, and a lease that is granted keeps no other computer out. Code that
// would lean on a lease asks for none there.
#include <cstdint>

namespace hvx::platform {

// True when `type` (statfs f_type) is a network or cluster file system, or FUSE (sshfs and the
// like, whose files may change on the far side unseen by the kernel here).
bool isNetworkFileSystem(int64_t type);

}  // namespace hvx::platform
