#include "memtest/mem_library.h"

#include <algorithm>
#include <random>

namespace hvx::mem {

namespace {

// Of `count` blocks of `blockSize` bytes, those to take within `budget`; nullopt when the
// request cannot fit. A request is judged as asked: an entry for every block asked for comes
// out of the budget first, and the blocks that fit the rest follow. One whose entries alone do
// not fit, or that fits only in part with fewer bytes of blocks than of entries asked for
// (2^31 entries of 2 GiB blocks below a 32 GiB budget), asks for far more than the machine can
// give and is refused before anything is taken. A request that fits whole is always taken.
// The table built holds the entries of the blocks taken only: it is filled as it is built, and
// one sized by the count asked would fill 16 GiB for a handful of 2 GiB blocks.
// Counts and sizes below 2^31 keep every figure far inside 64 bits.
std::optional<size_t> blocksWithin(const std::optional<uint64_t>& budget, size_t count, size_t blockSize) {
  if (!budget) return count;
  const uint64_t tableBytes = uint64_t{count} * sizeof(std::byte*);
  if (tableBytes > *budget) return std::nullopt;
  const uint64_t fitting = std::min<uint64_t>(count, (*budget - tableBytes) / blockSize);
  if (fitting < count && fitting * blockSize < tableBytes) return std::nullopt;
  return static_cast<size_t>(fitting);
}

}  // namespace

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
  const auto taken = blocksWithin(budget_ ? budget_() : std::nullopt, count, static_cast<size_t>(blockSize));
  if (!taken) {
    lastError_.set(kHvxAllocFailed, kAllocFunction);
    return 0;
  }
  const auto outcome = table_.build(*taken, static_cast<size_t>(blockSize), *allocatedCount, progress);
  if (outcome == BlockTable::Outcome::TableRefused) {
    lastError_.set(kHvxAllocFailed, kAllocFunction);
    return 0;
  }
  // Refused blocks leave empty entries, and the blocks past the budget have none; the caller
  // compares the count with what it asked for.
  if (*allocatedCount < blockCount) lastError_.set(kHvxAllocFailed, kAllocFunction);
  return 1;
}

int32_t MemLibrary::blocksToTake(int32_t blockCount, int32_t blockSize) const {
  if (blockCount < 1 || blockSize < 1) return 0;
  const auto taken = blocksWithin(budget_ ? budget_() : std::nullopt, static_cast<size_t>(blockCount),
                                  static_cast<size_t>(blockSize));
  return taken ? static_cast<int32_t>(*taken) : 0;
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
