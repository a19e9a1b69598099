// A HalvexMem whose calls go to the backend the test installed.
#include <cstdlib>
#include <cstring>

#include "memtest/halvex_mem.h"
#include "tests/testlib/memory/fakes/fake_backends.h"

namespace {
// Not owned. While it is null, every forwarding export returns 0 and the error description is
// empty.
hvxtest::memfakes::MemBackend* backend = nullptr;

// Makes a malloc'd copy, terminator included, that the caller owns. The result is null if
// allocation fails.
char* Copy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}
}  // namespace

// The pointer is stored as it is given. It must be set back to null before that backend is
// destroyed, as MemoryTest's destructor does.
HVX_EXTERN_C void FakeHalvexMem_SetBackend(hvxtest::memfakes::MemBackend* installed) { backend = installed; }

HVX_EXTERN_C int16_t HVX_MEMAlloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount) {
  return backend ? backend->Alloc(blockCount, blockSize, allocatedCount) : 0;
}

HVX_EXTERN_C int16_t HVX_MEMAllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                                              HVX_MEMProgress progress, void* context) {
  return backend ? backend->AllocWithProgress(blockCount, blockSize, allocatedCount, progress, context) : 0;
}

HVX_EXTERN_C int32_t HVX_MEMBlocksToTake(int32_t blockCount, int32_t blockSize) {
  return backend ? backend->BlocksToTake(blockCount, blockSize) : 0;
}

HVX_EXTERN_C int16_t HVX_MEMFree(int32_t blockCount) { return backend ? backend->Free(blockCount) : 0; }

HVX_EXTERN_C int16_t HVX_MEMTest(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
                                 uint8_t* addresses, int32_t maxErrors) {
  return backend ? backend->Test(blockIndex, blockSize, pattern, errorCount, addresses, maxErrors) : 0;
}

// Reads eight bytes as a little-endian value, whatever backend is installed. This matches how
// ScriptedMem::Test writes each address. For example, the bytes 78 56 34 12 FF 7F 00 00 give
// 0x7FFF12345678: starting from byte 7, each step shifts the earlier, higher bytes up by eight
// bits.
HVX_EXTERN_C int64_t HVX_MEMStrToLong(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int64_t>(value);
}

HVX_EXTERN_C int32_t HVX_MEMGetLastErrorCode() { return backend ? backend->LastErrorCode() : 0; }

HVX_EXTERN_C char* HVX_MEMGetLastErrorDescription() { return Copy(backend ? backend->LastErrorDescription() : ""); }

// The function name is always empty, with or without a backend.
HVX_EXTERN_C char* HVX_MEMGetLastErrorFunction() { return Copy(""); }
