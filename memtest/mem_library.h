#pragma once
// The memory test library's state and operations: one block table and one last error.
// The exported functions call one process-wide instance; tests build their own with a fake heap
// and a fault-injecting memory access.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "memtest/block_table.h"
#include "memtest/pattern_kernel.h"
#include "runtime/last_error.h"

namespace hvx::mem {

inline constexpr char kAllocFunction[] = "Alloc Function";
inline constexpr char kFreeFunction[] = "Free Function";
inline constexpr char kReadFunction[] = "Read Function";
inline constexpr size_t kAddressBytes = 8;   // one address in the caller's address list

class MemLibrary {
 public:
  // The bytes the blocks may take at most; nullopt when there is no limit to apply.
  using Budget = std::function<std::optional<uint64_t>()>;

  explicit MemLibrary(BlockAllocator& allocator, Budget budget = {})
      : table_(allocator), budget_(std::move(budget)) {}

  // Commits the table at once; `progress` hears of every commit step and can stop it. The
  // table has an entry for each block blocksToTake allows, not for every block asked for.
  int16_t alloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                const BlockTable::Progress& progress = {});
  int16_t free(int32_t blockCount);
  // How many of `blockCount` blocks of `blockSize` bytes alloc would take with the budget as it
  // is now (the blocks the system then refuses aside): all of them without a budget; else an
  // entry for every block asked for comes out of the budget first and the blocks that fit the
  // rest follow. 0 when the request cannot fit: those entries do not, or not all blocks do and
  // those that do are smaller than the entries (alloc then refuses before anything is taken);
  // 0 too when alloc would refuse the arguments. Changes nothing.
  int32_t blocksToTake(int32_t blockCount, int32_t blockSize) const;

  int16_t test(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
               uint8_t* addresses, int32_t maxErrors) {
    MemoryAccess access;
    return testWith(access, blockIndex, blockSize, pattern, errorCount, addresses, maxErrors);
  }

  template <class Access>
  int16_t testWith(Access& access, int32_t blockIndex, int32_t blockSize, int32_t pattern,
                   int32_t* errorCount, uint8_t* addresses, int32_t maxErrors);

  // Writes the pattern and reports bytes picked at random (one in ten on average) as failing,
  // without reading anything back. `seed` is the current time in seconds in the export.
  int16_t testRandom(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
                     uint8_t* addresses, int32_t maxErrors, uint32_t seed);

  const LastErrorRecord& lastError() const { return lastError_; }
  const BlockTable& table() const { return table_; }

 private:
  // Checks the arguments shared by both tests; records "Wrong parameter" and answers nullptr
  // when the block cannot be tested as asked.
  std::byte* blockToTest(int32_t blockIndex, int32_t blockSize, const int32_t* errorCount,
                         const uint8_t* addresses, int32_t maxErrors);

  // Counts one failing byte, stores its address while there is room, records the error.
  class FailureList {
   public:
    FailureList(int32_t& count, uint8_t* addresses, int32_t maxErrors, LastErrorRecord& lastError)
        : count_(count), addresses_(addresses), max_(maxErrors), lastError_(lastError) {}
    void operator()(const std::byte* address) {
      if (!recorded_) {
        lastError_.set(kHvxReadMemoryError, kReadFunction);
        recorded_ = true;
      }
      if (count_ == INT32_MAX) return;   // the count saturates rather than wrapping
      ++count_;
      if (count_ <= max_) {
        const uint64_t value = reinterpret_cast<uintptr_t>(address);
        std::memcpy(addresses_ + kAddressBytes * static_cast<size_t>(count_ - 1), &value, kAddressBytes);
      }
    }
    bool any() const { return recorded_; }

   private:
    int32_t& count_;
    uint8_t* addresses_;
    int32_t max_;
    LastErrorRecord& lastError_;
    bool recorded_ = false;
  };

  BlockTable table_;
  Budget budget_;
  LastErrorRecord lastError_;
};

template <class Access>
int16_t MemLibrary::testWith(Access& access, int32_t blockIndex, int32_t blockSize, int32_t pattern,
                             int32_t* errorCount, uint8_t* addresses, int32_t maxErrors) {
  lastError_.clear();
  std::byte* block = blockToTest(blockIndex, blockSize, errorCount, addresses, maxErrors);
  if (block == nullptr) return 0;
  *errorCount = 0;
  if (blockSize <= 0) return 1;
  FailureList failures(*errorCount, addresses, maxErrors, lastError_);
  testPattern(access, block, static_cast<size_t>(blockSize), static_cast<uint8_t>(pattern & 0xFF), failures);
  return failures.any() ? 0 : 1;
}

}  // namespace hvx::mem
