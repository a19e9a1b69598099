#pragma once
// A machine whose leases and file systems are not what this one gives, for a test or a
// benchmark program of its own: a network file system that refuses every lease as if the file
// were open elsewhere (NFS version 4 without a delegation, SMB without an oplock) or grants none
// (NFS version 3), and a kernel with leases switched off, which still tells a conflicting open
// before it looks at the setting. A program linked with hvx_emulated_leases has its fcntl,
// fstatfs, statfs and fstat stand in front of the C library's (its libraries' calls included):
// while an EmulatedMachine lives they answer as that machine does, otherwise as this one.
#include <cstdint>
#include <functional>

namespace hvx::testsupport {

// How the machine emulated answers a lease.
enum class Leases {
  kRefusedAll,    // EAGAIN, whoever has the file open
  kNone,          // EINVAL
  kSwitchedOff,   // EAGAIN for a conflicting open, EINVAL otherwise (fs.leases-enable = 0)
};

struct Machine {
  const char* what;
  Leases leases;
  int64_t fileSystem;   // statfs f_type; 0 keeps the real one
};

inline constexpr int64_t kNfs = 0x6969;
inline constexpr Machine kNoLeaseMachines[] = {
    {"NFS version 4 without a delegation", Leases::kRefusedAll, kNfs},
    {"SMB without an oplock", Leases::kRefusedAll, 0xFE534D42},
    {"CIFS without an oplock", Leases::kRefusedAll, 0xFF534D42},
    {"NFS version 3", Leases::kNone, kNfs},
    {"a local disk with leases switched off", Leases::kSwitchedOff, 0},
};

// Counted while a machine is emulated: leases asked for, and fstatfs and statfs calls.
extern int leaseRequests;
extern int fileSystemLooks;
// Run at a look (fstat) at a descriptor open for writing until it answers true, emulated or not.
extern std::function<bool(int fd)> atLookForWriting;

// The machine answers as `machine` does while the object lives; the counts start from 0.
class EmulatedMachine {
 public:
  explicit EmulatedMachine(const Machine& machine);
  ~EmulatedMachine();
  EmulatedMachine(const EmulatedMachine&) = delete;
  EmulatedMachine& operator=(const EmulatedMachine&) = delete;
};

}  // namespace hvx::testsupport
