#include "outside/drv/aligned_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "platform/huge_pages.h"

namespace hvx::drv {
namespace {

// A huge-page mapping of `size` bytes, committed; nullptr when the address space cannot be had.
// Throws std::bad_alloc when the memory cannot be committed.
unsigned char* mapHuge(size_t size) {
  std::byte* mapped = platform::mapHugeAligned(size);
  if (mapped == nullptr) return nullptr;
  if (!platform::commitPages(mapped, size)) {
    ::munmap(mapped, size);
    throw std::bad_alloc();
  }
  return reinterpret_cast<unsigned char*>(mapped);
}

}  // namespace

AlignedBuffer::AlignedBuffer(size_t size, size_t alignment) : data_(nullptr, Release{}), size_(size) {
  if (size >= platform::kHugePageBytes && alignment <= platform::kHugePageBytes) {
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
