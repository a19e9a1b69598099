#pragma once
#include <cstdint>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The drive tester as the engine drives it. The five properties size the standard test
// that Test runs; the single-step methods take their drive and sizes as arguments and
// let run-time errors through to the caller.
class IDrive : public virtual ITesterContract {
 public:
  virtual void DriveNo(int32_t value) = 0;
  virtual void RandomTestReadNo(int32_t value) = 0;
  virtual void TestFileMaxSteps(int32_t value) = 0;
  virtual void TestFileSize(int32_t value) = 0;       // KB
  virtual void TestTrackPercent(int32_t value) = 0;

  virtual bool Test(int32_t lngTestType) = 0;
  virtual bool TestSeqRead(int32_t lngDriveNo, int32_t lngFileLen) = 0;
  virtual bool TestRandRead(int32_t lngDriveNo, int32_t lngFileLen, int32_t lngComparesNo) = 0;
  virtual bool TestSeek(int32_t lngDriveNo, int32_t lngTrackNo) = 0;
};

}  // namespace hvxtest
