#pragma once
// The drive tester: read-write, seek and quick tests of floppy, hard and CD/DVD drives. It does
// no disk input or output itself: every seek and every read-write pass is one call into the
// disk-kernel library HalvexDRV, whose read-write tests only ever work on a temporary file of
// their own. The tester sizes the steps from the drive, reports progress, polls for pause and
// abort between calls and turns failures into events and error texts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/export.h"
#include "testlib/testers/api/drive.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"
#include "testlib/testers/drive/drive_space.h"

namespace hvxtest {

class HVX_EXPORT CDrive : public IDrive, public TesterContract {
 public:
  CDrive();
  // Tests give the free space of their own drives.
  explicit CDrive(std::shared_ptr<const drive::IDriveSpace> space);
  ~CDrive() override;

  int32_t DriveNo() const { return driveNo_; }
  void DriveNo(int32_t value) override { driveNo_ = value; }
  int32_t TestFileSize() const { return testFileSize_; }
  void TestFileSize(int32_t value) override { testFileSize_ = value; }
  int32_t TestFileMaxSteps() const { return testFileMaxSteps_; }
  void TestFileMaxSteps(int32_t value) override { testFileMaxSteps_ = value; }
  int32_t RandomTestReadNo() const { return randomTestReadNo_; }
  void RandomTestReadNo(int32_t value) override { randomTestReadNo_ = value; }
  int32_t TestTrackPercent() const { return testTrackPercent_; }
  void TestTrackPercent(int32_t value) override { testTrackPercent_ = value; }

  // Whether HalvexDisc can describe hard disk DriveNo; its error, or a run-time error under the
  // label "CDrive.GetInfo", is recorded otherwise. Raises no event.
  bool GetInfo();

  // One standard test (a single flag of EnumDriveTests) on DriveNo, with progress, pause and
  // abort. Nothing is thrown: failures end with TESTRES_ERROR and the result False.
  bool Test(int32_t lngTestType) override;

  // One library call each, on the drive given; no polling, no test log. A run-time error (a
  // missing HalvexDRV) reaches the caller.
  bool TestSeqRead(int32_t lngDriveNo, int32_t lngFileLen) override;
  bool TestRandRead(int32_t lngDriveNo, int32_t lngFileLen, int32_t lngComparesNo) override;
  bool TestSeek(int32_t lngDriveNo, int32_t lngTrackNo) override;

 private:
  // Free space of DriveNo in KB (64-bit: terabytes free are no overflow); -1 when there is no
  // such drive. A drive without a medium raises its run-time error.
  int64_t GetDriveFreeSpaceKB() const;

  // A check before the steps failed: the error fields hold `description` and its cause under
  // "Test", the description goes to the log comment, then the error tail.
  bool FailCheck(const std::string& name, std::string& explanation, const std::string& description,
                 const std::string& cause);
  // A library call in the steps returned 0: the error fields hold the step and the library's
  // reason.
  bool FailStep(const std::string& name, std::string& explanation, int32_t value);
  // Completion with the failure explanation (when there is one) as TESTRES_OTHER, completion
  // with TESTRES_ERROR, the error status; returns False.
  bool ErrorTail(const std::string& name, std::string& explanation);
  // After each step: pump, stop when aborted, then the contract's pause wait. True when aborted.
  bool PollAfterStep();

  // After the call: the closing events of a pass, or the failure text and the error path.
  bool SingleStep(const std::string& name, const std::string& failure, int32_t result);

  std::shared_ptr<const drive::IDriveSpace> space_;
  int32_t driveNo_ = 0;
  int32_t testFileSize_ = 0;
  int32_t testFileMaxSteps_ = 0;
  int32_t randomTestReadNo_ = 0;
  int32_t testTrackPercent_ = 0;
};

// Puts the drive tester's maker into a factory (done for the process-wide factory when the
// library loads; tests call it again after a reset).
HVX_EXPORT void InstallDriveTester(TesterFactory& factory);

}  // namespace hvxtest
