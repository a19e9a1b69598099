#pragma once
// The flat interface of libHalvexMem.so: a process-wide table of equal memory blocks,
// a write-and-read-back pattern test per block, and the last error of the library.
//
// Addresses of failing bytes are written to the caller's buffer as 8-byte little-endian
// values, one after the other; the buffer must hold 8 bytes for every address that
// `maxErrors` allows. Status results: 1 success, 0 failure.
#include <cstdint>

#include "runtime/export.h"

HVX_EXTERN_C int16_t HVX_MEMAlloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount);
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
