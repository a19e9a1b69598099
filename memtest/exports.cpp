// The exported functions of libHalvexMem.so over one process-wide library state.
#include <ctime>
#include <exception>

#include "memtest/halvex_mem.h"
#include "memtest/mem_library.h"
#include "memtest/memory_budget.h"
#include "memtest/parallel_commit.h"

namespace {

hvx::mem::MemLibrary& library() {
  // More than four threads committing at once were slower, not faster, on the machines measured.
  // The threads run on this machine's processors, whatever tree is described.
  static hvx::mem::SystemMemory memory(hvx::mem::commitThreadCount(hvx::platform::SysRoot("/"), 4));
  // Blocks stay inside what this machine (and the process's control group) can really give,
  // read afresh at every allocation.
  static hvx::mem::MemLibrary instance(memory, hvx::mem::runningMachineBlockBudget);
  return instance;
}

char* automationString(const std::string& text) {
  try {
    return hvx::newAutomationString(text);
  } catch (const std::exception&) {
    return nullptr;   // only when the heap cannot give even this
  }
}

}  // namespace

HVX_EXTERN_C int16_t HVX_MEMAlloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount) {
  return library().alloc(blockCount, blockSize, allocatedCount);
}

HVX_EXTERN_C int16_t HVX_MEMAllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                                              HVX_MEMProgress progress, void* context) {
  if (progress == nullptr) return library().alloc(blockCount, blockSize, allocatedCount);
  return library().alloc(blockCount, blockSize, allocatedCount, [progress, context](size_t committed) {
    return progress(static_cast<int32_t>(committed), context) != 0;
  });
}

HVX_EXTERN_C int32_t HVX_MEMBlocksToTake(int32_t blockCount, int32_t blockSize) {
  return library().blocksToTake(blockCount, blockSize);
}

HVX_EXTERN_C int16_t HVX_MEMFree(int32_t blockCount) { return library().free(blockCount); }

HVX_EXTERN_C int16_t HVX_MEMTest(int32_t blockIndex, int32_t blockSize, int32_t pattern,
                                 int32_t* errorCount, uint8_t* addresses, int32_t maxErrors) {
  return library().test(blockIndex, blockSize, pattern, errorCount, addresses, maxErrors);
}

HVX_EXTERN_C int16_t HVX_MEMTestRand(int32_t blockIndex, int32_t blockSize, int32_t pattern,
                                     int32_t* errorCount, uint8_t* addresses, int32_t maxErrors) {
  const auto seed = static_cast<uint32_t>(std::time(nullptr));
  return library().testRandom(blockIndex, blockSize, pattern, errorCount, addresses, maxErrors, seed);
}

HVX_EXTERN_C int64_t HVX_MEMStrToLong(const uint8_t* bytes) {
  if (bytes == nullptr) return 0;
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int64_t>(value);
}

HVX_EXTERN_C int32_t HVX_MEMGetLastErrorCode() { return library().lastError().code(); }

HVX_EXTERN_C char* HVX_MEMGetLastErrorDescription() {
  return automationString(library().lastError().description());
}

HVX_EXTERN_C char* HVX_MEMGetLastErrorFunction() {
  return automationString(library().lastError().function());
}
