#pragma once
// The memory tester's calls into HalvexMem, bound by name at their first call.
#include <cstdint>
#include <string>

#include "runtime/native_binding.h"

namespace hvxtest::memory_native {

inline constexpr char kHalvexMem[] = "HalvexMem";

// One address in HalvexMem's address list: 8 bytes, little-endian.
inline constexpr int32_t kAddressBytes = 8;

using MemTestFn = int16_t(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
                          uint8_t* addresses, int32_t maxErrors);

inline int16_t MemAlloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount) {
  static const hvx::NativeFunction<int16_t(int32_t, int32_t, int32_t*)> fn(kHalvexMem, "HVX_MEMAlloc");
  return fn(blockCount, blockSize, allocatedCount);
}

// The allocation with a report after every commit step; a report answering 0 stops it.
using MemProgressFn = int32_t(int32_t committedBlocks, void* context);
inline int16_t MemAllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                                    MemProgressFn* progress, void* context) {
  static const hvx::NativeFunction<int16_t(int32_t, int32_t, int32_t*, MemProgressFn*, void*)> fn(
      kHalvexMem, "HVX_MEMAllocWithProgress");
  return fn(blockCount, blockSize, allocatedCount, progress, context);
}

// How many of those blocks an allocation would take now (HalvexMem keeps a reserve of the
// machine's memory and takes its entry table out of the same budget).
inline int32_t MemBlocksToTake(int32_t blockCount, int32_t blockSize) {
  static const hvx::NativeFunction<int32_t(int32_t, int32_t)> fn(kHalvexMem, "HVX_MEMBlocksToTake");
  return fn(blockCount, blockSize);
}

inline int16_t MemFree(int32_t blockCount) {
  static const hvx::NativeFunction<int16_t(int32_t)> fn(kHalvexMem, "HVX_MEMFree");
  return fn(blockCount);
}

// HVX_MEMTest itself, for a caller that tests many blocks in a row: one look-up per run of
// blocks instead of one per block.
inline MemTestFn* MemTestFunction() {
  return reinterpret_cast<MemTestFn*>(hvx::NativeLibrary::symbol(kHalvexMem, "HVX_MEMTest"));
}

inline int64_t MemStrToLong(const uint8_t* bytes) {
  static const hvx::NativeFunction<int64_t(const uint8_t*)> fn(kHalvexMem, "HVX_MEMStrToLong");
  return fn(bytes);
}

inline int32_t MemGetLastErrorCode() {
  static const hvx::NativeFunction<int32_t()> fn(kHalvexMem, "HVX_MEMGetLastErrorCode");
  return fn();
}

// The library's text, released here; "" when it gives none.
std::string MemGetLastErrorDescription();

}  // namespace hvxtest::memory_native
