#include "platform/network_file_system.h"

#include <algorithm>
#include <iterator>

namespace hvx::platform {
namespace {

// statfs f_type of the file systems whose files other computers open too.
constexpr uint32_t kNetworkFileSystems[] = {
    0x6969,       // NFS
    0x517B,       // SMB (the old client)
    0xFF534D42,   // CIFS
    0xFE534D42,   // SMB2 and later
    0x01021997,   // 9P
    0x00C36400,   // Ceph
    0x5346414F,   // AFS (OpenAFS)
    0x6B414653,   // AFS (the kernel's kAFS)
    0x73757245,   // Coda
    0x564C,       // NCP
    0x65735546,   // FUSE (sshfs, virtiofs and the like)
    0x7461636F,   // OCFS2
    0x01161970,   // GFS2
    0x0BD00BD0,   // Lustre
    0x47504653,   // GPFS
    0x20030528,   // OrangeFS
};

}  // namespace

bool isNetworkFileSystem(int64_t type) {
  // f_type is a signed word on some ABIs: the magic numbers are compared as 32-bit values.
  const auto word = static_cast<uint32_t>(type);
  return std::find(std::begin(kNetworkFileSystems), std::end(kNetworkFileSystems), word) !=
         std::end(kNetworkFileSystems);
}

}  // namespace hvx::platform
