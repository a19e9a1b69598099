#pragma once
#include <cstddef>
#include <cstdint>

namespace hvx::mem {

// Where the table and its blocks come from; tests put a refusing heap in its place.
class BlockAllocator {
 public:
  virtual ~BlockAllocator() = default;
  virtual void* allocate(size_t bytes) = 0;   // nullptr when refused
  virtual void release(void* memory) = 0;
};

// The C heap.
class HeapAllocator final : public BlockAllocator {
 public:
  void* allocate(size_t bytes) override;
  void release(void* memory) override;
};

// A table of equal blocks. It remembers how many entries it has and how large each block
// is, so a caller can never reach memory outside the blocks through a wrong index or size.
class BlockTable {
 public:
  explicit BlockTable(BlockAllocator& allocator) : allocator_(allocator) {}
  ~BlockTable() { release(); }
  BlockTable(const BlockTable&) = delete;
  BlockTable& operator=(const BlockTable&) = delete;

  enum class Outcome { Built, TableRefused };
  // Replaces any earlier table with `count` entries, each a block of `blockSize` bytes or
  // empty when the heap refused it or the blocks would take more than `budget` bytes.
  // `allocated` receives the number of blocks obtained.
  Outcome build(size_t count, size_t blockSize, int32_t& allocated, uint64_t budget = UINT64_MAX);
  // Gives back every block and the table itself.
  void release();

  bool exists() const { return entries_ != nullptr; }
  size_t count() const { return count_; }
  size_t blockSize() const { return blockSize_; }

  // The block at `index` when `bytes` of it may be used; nullptr for an index past the end,
  // an empty entry, a size larger than the blocks, or no table.
  std::byte* block(int64_t index, int64_t bytes) const;

 private:
  BlockAllocator& allocator_;
  std::byte** entries_ = nullptr;
  size_t count_ = 0;
  size_t blockSize_ = 0;
};

}  // namespace hvx::mem
