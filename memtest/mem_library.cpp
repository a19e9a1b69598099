#include "memtest/mem_library.h"

#include <random>

namespace hvx::mem {

int16_t MemLibrary::alloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                          const BlockTable::Progress& progress) {
  lastError_.clear();
  if (blockCount < 1 || blockSize < 1 || allocatedCount == nullptr) {
    lastError_.set(kHvxWrongParameter, kAllocFunction);
    return 0;
  }
  // A table that is still there is given back first rather than lost for the process.
  table_.release();
  const auto count = static_cast<size_t>(blockCount);
  std::optional<uint64_t> budget = budget_ ? budget_() : std::nullopt;
  // The list of entries comes out of the same memory as the blocks, and is committed (filled)
  // as it is built: a list the budget cannot hold is refused before any of it is taken, or
  // the kernel would end the process instead of this call failing.
  const uint64_t tableBytes = count * sizeof(std::byte*);
  if (budget && tableBytes > *budget) {
    lastError_.set(kHvxAllocFailed, kAllocFunction);
    return 0;
  }
  if (budget) budget = *budget - tableBytes;
  const auto outcome = table_.build(count, static_cast<size_t>(blockSize), *allocatedCount,
                                    budget.value_or(UINT64_MAX), progress);
  if (outcome == BlockTable::Outcome::TableRefused) {
    lastError_.set(kHvxAllocFailed, kAllocFunction);
    return 0;
  }
  // Refused blocks leave empty entries; the caller compares the count with what it asked for.
  if (*allocatedCount < blockCount) lastError_.set(kHvxAllocFailed, kAllocFunction);
  return 1;
}

int16_t MemLibrary::free(int32_t blockCount) {
  lastError_.clear();
  if (blockCount < 0) {
    lastError_.set(kHvxWrongParameter, kFreeFunction);
    return 0;
  }
  // Every block of the table goes back, whatever count the caller passes: a caller that passes
  // the number of blocks it obtained would otherwise leave the blocks after an empty entry taken.
  table_.release();
  return 1;
}

std::byte* MemLibrary::blockToTest(int32_t blockIndex, int32_t blockSize, const int32_t* errorCount,
                                   const uint8_t* addresses, int32_t maxErrors) {
  std::byte* block = nullptr;
  const bool argumentsValid = blockIndex >= 0 && maxErrors >= 0 && errorCount != nullptr &&
                              (maxErrors == 0 || addresses != nullptr);
  if (argumentsValid) block = table_.block(blockIndex, blockSize);
  if (block == nullptr) lastError_.set(kHvxWrongParameter, kReadFunction);
  return block;
}

int16_t MemLibrary::testRandom(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
                               uint8_t* addresses, int32_t maxErrors, uint32_t seed) {
  if (errorCount != nullptr) *errorCount = 0;
  lastError_.clear();
  std::byte* block = blockToTest(blockIndex, blockSize, errorCount, addresses, maxErrors);
  if (block == nullptr) return 0;
  if (blockSize <= 0) return 1;
  const auto value = static_cast<uint8_t>(pattern & 0xFF);
  std::memset(block, value, static_cast<size_t>(blockSize));
  std::minstd_rand generator(seed);
  FailureList failures(*errorCount, addresses, maxErrors, lastError_);
  for (int32_t i = 0; i < blockSize; ++i) {
    if (generator() % 10 == 0) failures(block + i);
  }
  return failures.any() ? 0 : 1;
}

}  // namespace hvx::mem
