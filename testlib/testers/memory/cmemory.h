#pragma once
// CMemory: the memory tester. It reads the memory sizes from the hardware description, takes
// a share of the free memory as HalvexMem's table of 64000-byte blocks, writes byte values
// over every block and reports each failing address, and releases the table at the end of
// the run. The pattern tests and the manual test are in memory_patterns.cpp.
#include <cstdint>
#include <string>

#include "runtime/error.h"
#include "runtime/export.h"
#include "testlib/testers/api/memory.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

class HVX_EXPORT CMemory : public IMemory, public TesterContract {
 public:
  CMemory() : TesterContract("CMemory") {}

  // Memory sizes in kilobytes as of the last GetInfo. 64-bit: today's address spaces and
  // memories pass 2 TiB. A size the hardware description does not give reads 0.
  int64_t TotalPhysicalMemory() const { return totalPhysicalKB_; }
  int64_t FreePhysicalMemory() const { return freePhysicalKB_; }
  int64_t TotalPageFile() const { return totalPageFileKB_; }
  int64_t FreePageFile() const { return freePageFileKB_; }
  int64_t TotalYirtual() const { return totalVirtualKB_; }
  int64_t FreeVirtual() const { return freeVirtualKB_; }
  int32_t BlocksAllocated4Test() const override { return blocksAllocated_; }
  using TesterContract::TestLog;

  int32_t BlockSize4Test() const override { return kBlockSize; }
  // Reads the six sizes from HalvexDisc's MEMORY description.
  bool GetInfo();
  // The memory the test may really use, in kilobytes: the free physical memory of the last
  // GetInfo (MemAvailable), or the room left in the process's control group where that is less.
  int64_t UsableMemoryKB() const;
  // Takes lngPercent per cent of UsableMemoryKB as blocks, committed
  // before it returns. Shows how much is reserved as it goes, of what HalvexMem will really
  // take; false without an error when aborted meanwhile (FreeAllocatedMem4Test gives back what
  // was reserved until then).
  bool AllocateMem4Test(int32_t lngPercent) override;
  // The status name while the blocks are being reserved.
  static constexpr char kReservingName[] = "Memory test - reserving memory";
  bool FreeAllocatedMem4Test() override;
  // Writes bValue over every allocated block, block by block, and reports the failing
  // addresses (at most min(lErrMAx, 8) per block). True when no block failed or the test was
  // aborted.
  bool TestAllocatedMemWithValue(uint8_t bValue, const std::string& strTestName, int32_t lErrMAx = 8);

  bool WalkingZerosTest() override;
  bool WalkingOnesTest() override;
  bool MainDataPatternsTest() override;
  bool MovingInversionTest() override;
  bool Flood0Test() override;
  bool Flood1Test() override;
  bool CheckboardTest() override;
  bool InverseCheckboardTest() override;
  bool TestManual(uint8_t bByteTest, int32_t lErrMAx) override;

  static constexpr int32_t kBlockSize = 64000;
  // Addresses asked of HalvexMem per block: the room of the address buffer.
  static constexpr int32_t kAddressesPerBlock = 8;
  // A value run pumps the window after every this many blocks, and at every poll.
  static constexpr int32_t kBlocksPerPump = 16;
  // Per-address error status events stop after this many reported addresses in one value run.
  static constexpr int64_t kStatusAddressCap = 1024;

 private:
  struct PatternTest;
  struct ReservationProgress;
  bool RunPatternTest(const PatternTest& test);
  // False when HalvexDisc gave no description (its error recorded); run-time errors raise.
  bool ReadSizes();

  int64_t totalPhysicalKB_ = 0;
  int64_t freePhysicalKB_ = 0;
  int64_t totalPageFileKB_ = 0;
  int64_t freePageFileKB_ = 0;
  int64_t totalVirtualKB_ = 0;
  int64_t freeVirtualKB_ = 0;
  int32_t blocksAllocated_ = 0;
};

// "Error at:  0x7F3A5C001234": one failing address as the tester reports it.
HVX_EXPORT std::string MemoryErrorAddressText(uint64_t address);

// Installs CMemory as the memory tester of `factory`. libHVXTest.so does this for the
// process-wide factory when it loads; a test that reset the factory calls it again.
HVX_EXPORT void InstallMemoryTester(TesterFactory& factory);

}  // namespace hvxtest
