#pragma once
// The flat interface of libHalvexMem.so: a process-wide table of equal memory blocks, all of
// them backed by memory when the allocation returns,
// a write-and-read-back pattern test per block, and the last error of the library.
//
// Addresses of failing bytes are written to the caller's buffer as 8-byte little-endian
// values, one after the other; the buffer must hold 8 bytes for every address that
// `maxErrors` allows. Status results: 1 success, 0 failure.
#include <cstdint>

#include "runtime/export.h"

HVX_EXTERN_C int16_t HVX_MEMAlloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount);
// Called after every commit step of an allocation with the blocks committed so far; a result
// of 0 stops the allocation there (HVX_MEMAllocWithProgress then returns 1 with the blocks
// committed until then).
typedef int32_t (*HVX_MEMProgress)(int32_t committedBlocks, void* context);
// HVX_MEMAlloc with a report after every step (about 64 MB) of committing the blocks, so a
// caller can keep its window alive, show how much is reserved and stop a long allocation.
HVX_EXTERN_C int16_t HVX_MEMAllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                                              HVX_MEMProgress progress, void* context);
// How many of `blockCount` blocks of `blockSize` bytes HVX_MEMAlloc would take now: the blocks
// that fit what the machine can give, less a reserve and an 8-byte entry for every block asked
// for; all of them where no limit is known; 0 when the request cannot fit: those entries do
// not, or not all blocks do and those that do are smaller than the entries (HVX_MEMAlloc then
// refuses with the alloc error before it takes anything); 0 too when the arguments are wrong.
// Changes nothing. HVX_MEMAlloc's table has an entry for each of these blocks only.
HVX_EXTERN_C int32_t HVX_MEMBlocksToTake(int32_t blockCount, int32_t blockSize);
HVX_EXTERN_C int16_t HVX_MEMFree(int32_t blockCount);
HVX_EXTERN_C int16_t HVX_MEMTest(int32_t blockIndex, int32_t blockSize, int32_t pattern,
                                 int32_t* errorCount, uint8_t* addresses, int32_t maxErrors);
HVX_EXTERN_C int16_t HVX_MEMTestRand(int32_t blockIndex, int32_t blockSize, int32_t pattern,
                                     int32_t* errorCount, uint8_t* addresses, int32_t maxErrors);
// Reads one 8-byte little-endian address out of an address buffer.
HVX_EXTERN_C int64_t HVX_MEMStrToLong(const uint8_t* bytes);
HVX_EXTERN_C int32_t HVX_MEMGetLastErrorCode();
// Both return a malloc'ed text the caller releases with free(); "" when nothing is recorded.
HVX_EXTERN_C char* HVX_MEMGetLastErrorDescription();
HVX_EXTERN_C char* HVX_MEMGetLastErrorFunction();
