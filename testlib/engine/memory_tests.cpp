// Memory tests: the pattern and manual builders and the runner TestMemory.
#include <array>
#include <cmath>

#include "runtime/numeric.h"
#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"
#include "testlib/engine/show_message.h"

namespace hvxtest {

namespace {

struct MemoryPattern {
  int32_t flag;
  const char* name;
  bool (IMemory::*method)();
};

constexpr std::array<MemoryPattern, 8> kPatterns{{
    {TEST_MEMORY_MAINPATTERNS, "Memory Test - Main Patterns", &IMemory::MainDataPatternsTest},
    {TEST_MEMORY_WALKINGONE, "Memory Test - Walking Ones", &IMemory::WalkingOnesTest},
    {TEST_MEMORY_WALKINGZERO, "Memory Test - Walking Zeros", &IMemory::WalkingZerosTest},
    {TEST_MEMORY_MOVINGINVERSION, "Memory Test - Moving inversion", &IMemory::MovingInversionTest},
    {TEST_MEMORY_FLOOD0, "Memory Test - Flood 0", &IMemory::Flood0Test},
    {TEST_MEMORY_FLOOD1, "Memory Test - Flood 1", &IMemory::Flood1Test},
    {TEST_MEMORY_CHECKBOARD, "Memory Test - Checkboard", &IMemory::CheckboardTest},
    {TEST_MEMORY_INVERSECHECKBOARD, "Memory Test - Inverse Checkboard", &IMemory::InverseCheckboardTest},
}};

// The manual one-byte-value test.
constexpr int32_t kManualMemoryCode = TEST_MEMORY_FLOOD0_MANUAL;

// "Allocated memory: 610 MB (10000 blocks of 64000 bytes)". The product of blocks and block
// size is taken in 64 bits: a large allocation must not overflow where 32 bits would.
std::string AllocatedMemoryText(int32_t blocks, int32_t blockSize) {
  const int64_t bytes = static_cast<int64_t>(blocks) * blockSize;
  const auto megabytes = static_cast<int64_t>(hvx::roundHalfEven(static_cast<double>(bytes) / 1048576.0));
  return "Allocated memory: " + std::to_string(megabytes) + " MB (" + std::to_string(blocks) + " blocks of " +
         std::to_string(blockSize) + " bytes)";
}

}  // namespace

void CTestMain::AddMemoryTest(int32_t /*ID*/, int32_t TestCode, int32_t Percent) {
  auto test = engine::NewTest(TestCode, "Memory", CT_MEM);
  for (const auto& pattern : kPatterns)
    if (pattern.flag == TestCode) test->Name(pattern.name);
  engine::AddParam(*test, "MEMPERCENT", Variant(Percent));
  queue().Add(test);
}

void CTestMain::AddMemoryManualTest(int32_t lngPercent, uint8_t bByteTest, int32_t lngMaxErrors) {
  auto test = engine::NewTest(kManualMemoryCode, "Memory", CT_MEM);
  engine::AddParam(*test, "MEMPERCENT", Variant(lngPercent));
  engine::AddParam(*test, "BYTETEST", Variant(bByteTest));
  engine::AddParam(*test, "MAXERR", Variant(lngMaxErrors));
  queue().Add(test);
}

void CTestMain::TestMemory(CTest& t) {
  RunGuarded("TestMemory", [&] {
    if (!mvaroMemory) {
      // The first memory test of the run takes the test memory for the whole run.
      mvaroMemory = Bind(testers().CreateMemory(), memoryRelay_, "CMemory");
      std::shared_ptr<IMemory> memory = mvaroMemory;
      int32_t percent = engine::Param(t, "MEMPERCENT").toLong();
      if (!memory->AllocateMem4Test(percent)) {
        if (mvarblnAbort) {
          // Stopped while the memory was being reserved: an abort, not an error.
          t.result(TESTRES_ABORTED);
          RaiseTestCompletion(t.Name(), TESTRES_ABORTED);
          return;
        }
        std::string title = "Error";
        std::string text = memory->GetEntireErrorDescription();
        ShowMessage(title, text, userInterface());
        return;
      }
      mvarblnMemAllocated = true;
      RaiseTestStatusInformation("", "", AllocatedMemoryText(memory->BlocksAllocated4Test(), memory->BlockSize4Test()),
                                 0);
    } else if (!mvarblnMemAllocated) {
      // This run holds no test memory (its allocation was refused or never made): a pattern
      // over no memory proves nothing, so the test ends as an error instead of passing.
      return;
    }
    std::shared_ptr<IMemory> memory = mvaroMemory;

    for (const auto& pattern : kPatterns) {
      if (!engine::HasFlag(t.Code(), pattern.flag)) continue;
      ((*memory).*pattern.method)();
      pump().processEvents();
      RaiseTestsOverallProgress(OverallProgress());
    }
    if (engine::HasFlag(t.Code(), kManualMemoryCode)) {
      uint8_t value = engine::Param(t, "BYTETEST").toByte();
      int32_t maxErrors = engine::Param(t, "MAXERR").toLong();
      memory->TestManual(value, maxErrors);
    }
  });
}

}  // namespace hvxtest
