#include "testlib/log/kernel_files.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>

#include "platform/network_file_system.h"

namespace hvxtest {
namespace {

// The file systems whose files the kernel makes up when they are read; the ones
// <linux/magic.h> does not name are written out.
constexpr int64_t kKernelFileSystems[] = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEBUGFS_MAGIC,        TRACEFS_MAGIC,         SECURITYFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, RDTGROUP_SUPER_MAGIC, BPF_FS_MAGIC,          PSTOREFS_MAGIC,
    EFIVARFS_MAGIC,     SELINUX_MAGIC,       SMACK_MAGIC,          AAFS_MAGIC,            BINFMTFS_MAGIC,
    DEVPTS_SUPER_MAGIC, NSFS_MAGIC,          USBDEVICE_SUPER_MAGIC,
    0x62656570,  // configfs
    0x19800202,  // mqueue
    0x65735543,  // fusectl
};

std::mutex probeMutex;
FileSystemTypeOf probe;

std::optional<int64_t> fileSystemType(int fd) {
  {
    const std::lock_guard lock(probeMutex);
    if (probe) return probe(fd);
  }
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return std::nullopt;
  return static_cast<int64_t>(info.f_type);
}

}  // namespace

bool isKernelFileSystem(int64_t type) {
  // f_type is a signed word on some ABIs: the magic numbers are compared as 32-bit values.
  const auto word = static_cast<uint32_t>(type);
  return std::any_of(std::begin(kKernelFileSystems), std::end(kKernelFileSystems),
                     [word](int64_t known) { return static_cast<uint32_t>(known) == word; });
}

std::optional<FileSystemKind> fileSystemKind(int fd) {
  const std::optional<int64_t> type = fileSystemType(fd);
  if (!type) return std::nullopt;
  if (isKernelFileSystem(*type)) return FileSystemKind::kKernel;
  return hvx::platform::isNetworkFileSystem(*type) ? FileSystemKind::kNetwork : FileSystemKind::kLocal;
}

void setFileSystemTypeOf(FileSystemTypeOf fake) {
  const std::lock_guard lock(probeMutex);
  probe = std::move(fake);
}

}  // namespace hvxtest
