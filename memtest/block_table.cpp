#include "memtest/block_table.h"

#include <cstdlib>

namespace hvx::mem {

void* HeapAllocator::allocate(size_t bytes) { return std::malloc(bytes); }
void HeapAllocator::release(void* memory) { std::free(memory); }

BlockTable::Outcome BlockTable::build(size_t count, size_t blockSize, int32_t& allocated, uint64_t budget) {
  release();
  allocated = 0;
  void* table = allocator_.allocate(count * sizeof(std::byte*));
  if (table == nullptr) return Outcome::TableRefused;
  entries_ = static_cast<std::byte**>(table);
  count_ = count;
  blockSize_ = blockSize;
  uint64_t taken = 0;
  for (size_t i = 0; i < count; ++i) {
    entries_[i] = nullptr;
    if (budget - taken < blockSize) continue;   // beyond what the system can really give
    entries_[i] = static_cast<std::byte*>(allocator_.allocate(blockSize));
    if (entries_[i] == nullptr) continue;
    ++allocated;
    taken += blockSize;
  }
  return Outcome::Built;
}

void BlockTable::release() {
  if (entries_ == nullptr) return;
  for (size_t i = 0; i < count_; ++i) {
    if (entries_[i] != nullptr) allocator_.release(entries_[i]);
  }
  allocator_.release(entries_);
  entries_ = nullptr;
  count_ = 0;
  blockSize_ = 0;
}

std::byte* BlockTable::block(int64_t index, int64_t bytes) const {
  if (entries_ == nullptr || index < 0 || static_cast<uint64_t>(index) >= count_) return nullptr;
  if (bytes > static_cast<int64_t>(blockSize_)) return nullptr;
  return entries_[index];
}

}  // namespace hvx::mem
