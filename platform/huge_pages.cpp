#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14; older kernels answer EINVAL
#endif

namespace hvx::platform {
namespace {

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Kernels before 5.14 cannot populate on request: pages are then touched one by one.
std::atomic<bool> populateUnsupported{false};

}  // namespace

std::byte* mapHugeAligned(size_t bytes) {
  // A mapping one huge page larger, trimmed to start on a huge page, so that every whole huge
  // page of it can be one.
  const size_t padded = bytes + kHugePageBytes;
  void* mapped = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (aligned + bytes < start + padded) ::munmap(reinterpret_cast<void*>(aligned + bytes), start + padded - aligned - bytes);
  auto* address = reinterpret_cast<std::byte*>(aligned);
  ::madvise(address, bytes, MADV_HUGEPAGE);
  return address;
}

bool commitPages(std::byte* address, size_t bytes) {
  if (bytes == 0) return true;
  const auto begin = reinterpret_cast<uintptr_t>(address) & ~(pageSize() - 1);
  const auto end = reinterpret_cast<uintptr_t>(address) + bytes;
  if (!populateUnsupported.load(std::memory_order_relaxed)) {
    if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) return false;   // ENOMEM, EFAULT, EHWPOISON: the system cannot back it
    populateUnsupported.store(true, std::memory_order_relaxed);
  }
  for (uintptr_t page = begin; page < end; page += pageSize()) *reinterpret_cast<volatile char*>(page) = 0;
  return true;
}

}  // namespace hvx::platform
