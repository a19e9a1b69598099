#pragma once
// Locks and leases on open files. The programs that share a data folder hold a lock only for a
// few system calls; one stopped or stuck meanwhile is not waited for without end. A lease is the
// kernel's word on who else has a file open, where the kernel gives one: a courtesy, never a
// precondition, since a network file system or a kernel with leases switched off gives none.
#include <chrono>

namespace hvx::platform {

class IMessagePump;

// Takes flock(LOCK_EX) on `fd`, trying again until `wait` has passed. The descriptor must be
// open for writing where flock is emulated by byte-range locks (NFS). Between tries it lets
// `pump` handle the window's events when one is given, except the user's input, which stays
// queued until the caller is done (the caller is often a click's handler, and a key or click
// handled inside it could close its window, exit, or click the same button again); without a
// pump it sleeps. False with errno set otherwise: EWOULDBLOCK when another open file still holds it then.
bool lockWithin(int fd, std::chrono::milliseconds wait, IMessagePump* pump = nullptr);

// What the kernel answered when a lease was asked for. Its word speaks only of this computer's
// opens, and only on a local file system: a network one may refuse every lease as if another
// program had the file open (platform/network_file_system.h), so ask there for none.
enum class LeaseAnswer {
  kHeld,          // granted: see takeWriteLease and takeReadLease
  kOthersOpen,    // EAGAIN: another open of the file stands in the way (checked even where leases are off)
  kCannotTell,    // no lease here (switched off, not this user's file, a file system without them)
};

// A write lease on `fd`: granted only while no other open of the file exists (this process's
// own included); while it is held, every other open of the file (and a truncation by name)
// waits until it is let go, for at most the kernel's lease-break-time (45 s by default), so it
// is held only for a look and a write. The notice of such a wait is SIGURG, which ends no
// process, not SIGIO, which would.
LeaseAnswer takeWriteLease(int fd);
// A read lease on `fd` (open for reading only): granted only while nobody has the file open
// for writing; while it is held, an open for writing waits as above.
LeaseAnswer takeReadLease(int fd);
// Lets go of the lease on `fd`, if it holds one.
void releaseLease(int fd);

}  // namespace hvx::platform
