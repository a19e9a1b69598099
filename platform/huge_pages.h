#pragma once
// Anonymous memory on transparent huge pages, and committing it up front. Large tables and
// transfer buffers live here: the first touch of memory on 4 KiB pages costs more than the work
// that follows, and memory committed when it is taken cannot be missing later.
#include <cstddef>

namespace hvx::platform {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// A private anonymous mapping of `bytes` that starts on a huge-page boundary, with huge pages
// advised (advice only: a kernel without them gives 4 KiB pages); nullptr when the address
// space cannot be had. Nothing is committed yet. Release it with munmap(address, bytes).
std::byte* mapHugeAligned(size_t bytes);

// Backs every page of [address, address + bytes) with memory (MADV_POPULATE_WRITE, or touching
// each page on kernels before 5.14); false when the system cannot back it.
bool commitPages(std::byte* address, size_t bytes);

}  // namespace hvx::platform
