#pragma once
#include <cstdint>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The memory tester as the engine drives it: one allocation per run, pattern tests over
// the same blocks, and the release when the queue has run.
class IMemory : public virtual ITesterContract {
 public:
  virtual int32_t BlocksAllocated4Test() const = 0;
  virtual int32_t BlockSize4Test() const = 0;
  virtual bool AllocateMem4Test(int32_t lngPercent) = 0;
  virtual bool FreeAllocatedMem4Test() = 0;

  virtual bool MainDataPatternsTest() = 0;
  virtual bool WalkingOnesTest() = 0;
  virtual bool WalkingZerosTest() = 0;
  virtual bool MovingInversionTest() = 0;
  virtual bool Flood0Test() = 0;
  virtual bool Flood1Test() = 0;
  virtual bool CheckboardTest() = 0;
  virtual bool InverseCheckboardTest() = 0;
  virtual bool TestManual(uint8_t bByteTest, int32_t lErrMAx) = 0;
};

}  // namespace hvxtest
