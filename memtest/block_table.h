#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/huge_pages.h"

namespace hvx::mem {

// Where the table and its blocks come from; tests put a refusing fake in its place.
// Blocks are carved from a few large reservations that are committed (backed by memory) at
// allocation time, so a shortfall is a refusal then and never a kill later in the run.
class BlockAllocator {
 public:
  virtual ~BlockAllocator() = default;
  // The list of block entries; nullptr when refused.
  virtual void* allocate(size_t bytes) = 0;
  virtual void release(void* memory) = 0;
  // Address space for `bytes`, not yet backed by memory; nullptr when refused.
  virtual std::byte* reserve(size_t bytes) = 0;
  // Backs [address, address + bytes) of a reservation with memory now; false when the system
  // cannot give it.
  virtual bool commit(std::byte* address, size_t bytes) = 0;
  virtual void unreserve(std::byte* address, size_t bytes) = 0;
  // Bytes committed between two progress reports.
  virtual size_t commitStep() const { return size_t{64} << 20; }
};

// Anonymous mappings aligned to huge pages with transparent huge pages advised, committed with
// MADV_POPULATE_WRITE (or by touching every page on kernels without it) by `commitThreads`
// threads at once; the entry list on the C heap.
class SystemMemory final : public BlockAllocator {
 public:
  static constexpr size_t kHugePageBytes = platform::kHugePageBytes;

  explicit SystemMemory(size_t commitThreads = 1, size_t commitStep = size_t{64} << 20)
      : threads_(commitThreads), step_(commitStep) {}
  void* allocate(size_t bytes) override;
  void release(void* memory) override;
  std::byte* reserve(size_t bytes) override;
  bool commit(std::byte* address, size_t bytes) override;
  void unreserve(std::byte* address, size_t bytes) override;
  size_t commitStep() const override { return step_; }

 private:
  size_t threads_;
  size_t step_;
};

// A table of equal blocks. It remembers how many entries it has and how large each block
// is, so a caller can never reach memory outside the blocks through a wrong index or size.
class BlockTable {
 public:
  // Bytes of one reservation.
  static constexpr size_t kReservationBytes = size_t{1} << 30;

  // Called after every commit step with the blocks committed so far; false stops the
  // allocation there (the blocks committed until then stay in the table).
  using Progress = std::function<bool(size_t committedBlocks)>;

  explicit BlockTable(BlockAllocator& allocator) : allocator_(allocator) {}
  ~BlockTable() { release(); }
  BlockTable(const BlockTable&) = delete;
  BlockTable& operator=(const BlockTable&) = delete;

  enum class Outcome { Built, TableRefused };
  // Replaces any earlier table with one of `count` entries, one for each block to take (never
  // more: the table is filled as it is built). Blocks of `blockSize` bytes are committed in
  // order until they are all there, the system refuses one, or `progress` says stop; the
  // entries after that stay empty. `allocated` receives the number of blocks obtained.
  Outcome build(size_t count, size_t blockSize, int32_t& allocated, const Progress& progress = {});
  // Gives back every block and the table itself.
  void release();

  bool exists() const { return entries_ != nullptr; }
  size_t count() const { return count_; }
  size_t blockSize() const { return blockSize_; }

  // The block at `index` when `bytes` of it may be used; nullptr for an index past the end,
  // an empty entry, a size larger than the blocks, or no table.
  std::byte* block(int64_t index, int64_t bytes) const;

 private:
  struct Reservation {
    std::byte* base;
    size_t bytes;
  };
  // Commits blocks [first, first + n) of the reservation that starts at block `reservationFirst`.
  bool commitBlocks(const Reservation& reservation, size_t reservationFirst, size_t first, size_t n);

  BlockAllocator& allocator_;
  std::byte** entries_ = nullptr;
  size_t count_ = 0;
  size_t blockSize_ = 0;
  std::vector<Reservation> reservations_;
};

}  // namespace hvx::mem
