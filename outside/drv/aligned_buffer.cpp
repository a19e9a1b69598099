#include "outside/drv/aligned_buffer.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace hvx::drv {
namespace {

constexpr size_t kHugePage = 2u << 20;

// A mapping of `size` bytes starting on a huge page boundary, advised for huge pages and
// populated; nullptr when it cannot be made. Throws std::bad_alloc when the memory cannot be
// committed.
unsigned char* mapHuge(size_t size) {
  const size_t mapped = size + kHugePage;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* start = static_cast<unsigned char*>(memory);
  auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
  // Only the aligned part is kept.
  if (aligned != start) ::munmap(start, static_cast<size_t>(aligned - start));
  const size_t tail = static_cast<size_t>(start + mapped - (aligned + size));
  if (tail > 0) ::munmap(aligned + size, tail);
  ::madvise(aligned, size, MADV_HUGEPAGE);  // advice only: 4 KiB pages serve as well
  if (::madvise(aligned, size, MADV_POPULATE_WRITE) != 0) {
    if (errno == ENOMEM) {
      ::munmap(aligned, size);
      throw std::bad_alloc();
    }
    // A kernel without populating advice: touched here instead.
    for (size_t at = 0; at < size; at += 4096) aligned[at] = 0;
  }
  return aligned;
}

}  // namespace

AlignedBuffer::AlignedBuffer(size_t size, size_t alignment) : data_(nullptr, Release{}), size_(size) {
  if (size >= kHugePage && alignment <= kHugePage) {
    if (unsigned char* mapped = mapHuge(size)) {
      data_ = std::unique_ptr<unsigned char, Release>(mapped, Release{size});
      return;
    }
  }
  void* memory = nullptr;
  if (::posix_memalign(&memory, alignment, size == 0 ? alignment : size) != 0) throw std::bad_alloc();
  data_ = std::unique_ptr<unsigned char, Release>(static_cast<unsigned char*>(memory), Release{});
}

void AlignedBuffer::Release::operator()(unsigned char* p) const {
  if (mapped > 0) {
    ::munmap(p, mapped);
  } else {
    std::free(p);
  }
}

}  // namespace hvx::drv
