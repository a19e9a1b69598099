#pragma once
// The stand-ins for HalvexMem and HalvexDisc that the memory tester binds in tests. Each is a
// small shared library whose exports forward to an object the test installs, so every test
// scripts them in C++ while the tester goes through its real lazy binding.
#include <cstdint>
#include <string>

namespace hvxtest::memfakes {

class MemBackend {
 public:
  virtual ~MemBackend() = default;
  virtual int16_t Alloc(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount) = 0;
  // The allocation in steps: by default the whole allocation, then one report. A result of 0
  // from the report stops it.
  using Progress = int32_t (*)(int32_t committedBlocks, void* context);
  virtual int16_t AllocWithProgress(int32_t blockCount, int32_t blockSize, int32_t* allocatedCount,
                                    Progress progress, void* context) {
    const int16_t status = Alloc(blockCount, blockSize, allocatedCount);
    if (status == 1 && progress != nullptr) progress(*allocatedCount, context);
    return status;
  }
  // What an allocation would take: by default all it is asked for.
  virtual int32_t BlocksToTake(int32_t blockCount, int32_t /*blockSize*/) { return blockCount; }
  virtual int16_t Free(int32_t blockCount) = 0;
  virtual int16_t Test(int32_t blockIndex, int32_t blockSize, int32_t pattern, int32_t* errorCount,
                       uint8_t* addresses, int32_t maxErrors) = 0;
  virtual int32_t LastErrorCode() = 0;
  virtual std::string LastErrorDescription() = 0;
};

// Exported by the fake HalvexMem; null removes the backend (every call then fails).
using SetMemBackendFn = void(MemBackend*);
inline constexpr char kSetMemBackend[] = "FakeHalvexMem_SetBackend";

// Exported by the fake HalvexDisc: the XML text of the next descriptions of component 1, or,
// when xml is null, a failure with HalvexDisc's error code and text.
using SetDescriptionFn = void(const char* xml, int32_t errorCode, const char* errorText);
inline constexpr char kSetDescription[] = "FakeHalvexDisc_SetDescription";

}  // namespace hvxtest::memfakes
