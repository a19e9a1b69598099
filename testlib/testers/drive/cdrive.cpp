/*
 * Runs the drive tests by calling HalvexDRV once per step. Test picks a name and step kind from
 * the test type and builds the step list: file sizes in KB from the drive's free space, or track
 * numbers for seeks. It then loops through the steps, each time raising a progress event, pumping
 * events, making the library call and polling for pause and abort. Failures before or during the
 * steps pass one explanation string by reference through FailCheck or FailStep to ErrorTail, which
 * raises it and clears it. The three single-call methods skip polling and the log and end through
 * SingleStep.
 */
#include "testlib/testers/drive/cdrive.h"

#include "platform/message_pump.h"
#include "runtime/error.h"
#include "runtime/numeric.h"
#include "testlib/testers/basTests/hardware_description.h"
#include "testlib/testers/drive/drive_steps.h"
#include "testlib/testers/drive/halvex_drv_calls.h"

namespace hvxtest {
namespace {

// Preset as the explanation while free space is read: if that read fails or throws, this text
// becomes the extra completion event.
constexpr const char* kDiskNotInserted = "Disk not inserted in unit!";
// The label under which every failure of Test and of the single-call methods is recorded.
constexpr const char* kLabel = "Test";

enum class StepKind { None, SequentialReadWrite, RandomReadWrite, Seek };

struct Kind {
  const char* name;  // followed by the drive letter
  StepKind steps;
};

// An unknown type gives a null name and StepKind::None, so Test builds no steps and goes straight
// to EndNormally with an empty name.
Kind KindOf(int32_t testType) {
  switch (testType) {
    case TEST_DRV_SEQUENTIAL_READ: return {"Sequential Read Write on Drive ", StepKind::SequentialReadWrite};
    case TEST_DRV_RANDOM_READ: return {"Random Read Write on Drive ", StepKind::RandomReadWrite};
    case TEST_DRV_SEQUENTIAL_SEEK: return {"Linear Seek on Drive ", StepKind::Seek};
    case TEST_DRV_RANDOM_SEEK: return {"Random Seek on Drive ", StepKind::Seek};
    case TEST_DRV_FUNNEL_SEEK: return {"Funnel Seek on Drive ", StepKind::Seek};
    case TEST_DRV_QUICK: return {"Quick Test on Drive ", StepKind::Seek};
    default: return {nullptr, StepKind::None};
  }
}

// The tracks a seek test visits, all chosen before the first seek.
std::vector<int32_t> SeekTable(int32_t testType, int32_t trackCount, int32_t trackPercent) {
  switch (testType) {
    case TEST_DRV_SEQUENTIAL_SEEK: return drive::LinearSeekTracks(trackCount, trackPercent);
    case TEST_DRV_RANDOM_SEEK: return drive::RandomSeekTracks(trackCount, trackPercent);
    case TEST_DRV_FUNNEL_SEEK: return drive::FunnelSeekTracks(trackCount, trackPercent);
    // Only TEST_DRV_QUICK reaches here, because KindOf maps no other type to StepKind::Seek.
    default: return {0};  // the quick test: track 0 once
  }
}

// What failed, then why, so that no error text is left without its cause. A library that gave
// no reason is said to have given none.
std::string WithCause(const std::string& what, const std::string& cause) {
  std::string text = what;
  // Adds a separating space unless the text already ends with one: "Insufficient space available
  // on drive X. " is kept as it is, while "...drive X." gets a space.
  if (!text.empty() && text.back() != ' ') text += ' ';
  return text + (cause.empty() ? std::string("The disk-kernel library gave no reason.") : cause);
}

// Free bytes to KB, rounded half to even, in 64 bits.
int64_t ToKB(uint64_t bytes) {
  uint64_t kb = bytes / 1024;
  const uint64_t rest = bytes % 1024;
  // Example: 1536 bytes gives kb 1 and rest 512, and odd kb rounds up to 2. 2560 bytes gives kb 2
  // and rest 512, and stays 2. 1537 bytes has rest 513 and rounds up to 2.
  if (rest > 512 || (rest == 512 && (kb & 1) != 0)) ++kb;
  return kb > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(kb);
}

}  // namespace

// Uses the process-wide system drive space, read afresh from the drive map on each question.
CDrive::CDrive() : CDrive(drive::SystemDriveSpace()) {}

CDrive::CDrive(std::shared_ptr<const drive::IDriveSpace> space)
    : TesterContract("CDrive"), space_(std::move(space)) {}

CDrive::~CDrive() = default;

bool CDrive::GetInfo() {
  try {
    // Cleared first, so a true result leaves no stale error behind.
    ResetErrorInfo();
    // Component 3: the hard disks.
    const basTests::DescriptionOutcome outcome = basTests::DescribeComponent(3, driveNo_);
    if (outcome.described) return true;
    // Error number and text come from HalvexDisc's own last error, not from a run-time error.
    RecordError("HXHW_GetXMLDescription", hvx::ErrorInfo{outcome.errorCode, outcome.errorText});
    return false;
  } catch (...) {
    RecordError("CDrive.GetInfo", hvx::currentErrorInfo());
    return false;
  }
}

int64_t CDrive::GetDriveFreeSpaceKB() const {
  const auto bytes = space_->AvailableBytes(driveNo_);
  // A missing drive gives -1; a drive without a medium throws, and Test catches that.
  return bytes ? ToKB(*bytes) : -1;
}

bool CDrive::Test(int32_t lngTestType) {
  std::string name;
  // Becomes the name of an extra completion event when the test fails: what went wrong in the
  // user's words, or the library's own text.
  std::string explanation;
  try {
    // Opened before anything can fail, so each run has its own log or none.
    OpenTestLog();
    const Kind kind = KindOf(lngTestType);
    std::vector<int32_t> steps;
    if (kind.steps == StepKind::SequentialReadWrite || kind.steps == StepKind::RandomReadWrite) {
      const std::string letter = drive::DriveLetter(driveNo_);
      name = kind.name + letter;
      // Still set when GetDriveFreeSpaceKB throws, so the catch block's ErrorTail raises it as the
      // extra completion.
      explanation = kDiskNotInserted;
      const int64_t freeKB = GetDriveFreeSpaceKB();
      if (freeKB < 0) {
        return FailCheck(name, explanation, "Cannot retrieve available space for drive " + letter + ".",
                         "There is no drive " + letter + ":.");
      }
      // The space was read, so later failures must not blame a missing disk.
      explanation.clear();
      auto sizes = drive::ReadWriteSizesKB(freeKB, testFileSize_, testFileMaxSteps_);
      // No sizes means the free space cannot hold the requested file steps; the cause text quotes
      // all three figures.
      if (!sizes) {
        return FailCheck(name, explanation, "Insufficient space available on drive " + letter + ". ",
                         drive::FormatSizeKB(freeKB) + " available; the first test file is " +
                             drive::FormatSizeKB(testFileSize_) + " and " + std::to_string(testFileMaxSteps_) +
                             " file sizes are allowed.");
      }
      steps = std::move(*sizes);
    } else if (kind.steps == StepKind::Seek) {
      const std::string letter = drive::DriveLetter(driveNo_);
      name = kind.name + letter;
      const int32_t trackCount = drive::drv::GetTracksNo(driveNo_);
      if (trackCount <= 0) {
        // A track count of zero or less is a failure; the library's own reason serves both as the
        // extra completion's name and as the error's cause.
        explanation = drive::drv::LastErrorDescription();
        return FailCheck(name, explanation, "Cannot retrieve the number tracks for drive " + letter + ".",
                         explanation);
      }
      steps = SeekTable(lngTestType, trackCount, testTrackPercent_);
    }

    RaiseTestStatusInformation(name, "", "", 0);
    auto& pump = hvx::platform::messagePump();
    const auto n = static_cast<int32_t>(steps.size());
    // k runs from 1, so StepPercent(k - 1, n) is the progress before step k and StepPercent(k, n)
    // is the progress after it.
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t value = steps[static_cast<size_t>(k - 1)];
      if (kind.steps == StepKind::Seek) {
        RaiseTestStatusInformation(name, "Track: " + std::to_string(value), "", drive::StepPercent(k - 1, n));
        pump.processEvents();
        if (drive::drv::SeekTrack(driveNo_, value) == 0) return FailStep(name, explanation, value);
      } else {
        const std::string parameters = "File size: " + drive::FormatSizeKB(value);
        RaiseTestStatusInformation(name, parameters, "", drive::StepPercent(k - 1, n));
        pump.processEvents();
        // The library takes the size in bytes as a 32-bit value: 2 GB or more is an overflow.
        const int32_t bytes = hvx::mul32(value, 1024);
        const int32_t result = kind.steps == StepKind::SequentialReadWrite
                                   ? drive::drv::SequentialReadWrite(driveNo_, bytes)
                                   : drive::drv::RandomReadWrite(driveNo_, bytes, randomTestReadNo_);
        if (result == 0) return FailStep(name, explanation, value);
        RaiseTestStatusInformation(name, parameters, "", drive::StepPercent(k, n));
      }
      // On abort the loop breaks, and EndNormally then reports TESTRES_ABORTED because the abort
      // flag is set.
      if (PollAfterStep()) break;
    }
    return EndNormally(name);
  } catch (...) {
    // Run-time errors thrown anywhere in the steps are recorded under "Test", keeping whatever
    // explanation was set when they were thrown.
    RecordError(kLabel, hvx::currentErrorInfo());
    return ErrorTail(name, explanation);
  }
}

bool CDrive::FailCheck(const std::string& name, std::string& explanation, const std::string& description,
                       const std::string& cause) {
  // Error number 0 marks a failure found by the tester itself, not a run-time error.
  RecordError(kLabel, hvx::ErrorInfo{0, WithCause(description, cause)});
  RaiseLogComment(description);
  return ErrorTail(name, explanation);
}

bool CDrive::FailStep(const std::string& name, std::string& explanation, int32_t value) {
  // Reads the library's reason immediately after the failing call, before any event is raised. For
  // track 120 the text ends "error. Testing value: 120".
  explanation = drive::drv::LastErrorDescription();
  const std::string text = name + " error. Testing value: " + std::to_string(value);
  ReportFailedUnit(name, text);
  RecordError(kLabel, hvx::ErrorInfo{0, WithCause(text + ".", explanation)});
  return ErrorTail(name, explanation);
}

bool CDrive::ErrorTail(const std::string& name, std::string& explanation) {
  if (!explanation.empty()) {
    RaiseTestCompletion(explanation, TESTRES_OTHER);
    // Cleared once raised, so the same explanation is never sent twice.
    explanation.clear();
  }
  RaiseTestCompletion(name, TESTRES_ERROR);
  // The full description comes last, after both completions.
  RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
  return false;
}

bool CDrive::PollAfterStep() {
  hvx::platform::messagePump().processEvents();
  // Returning here keeps an abort from reaching PollPauseAbort, which would write the abort end
  // line into the log a second time.
  if (AbortFlag()) {
    if (const auto& log = TestLog()) log->EndTest(TESTRES_ABORTED);
    return true;
  }
  return PollPauseAbort();
}

// A nonzero result is success. Failure raises TESTRES_ERROR directly and never raises the
// TESTRES_OTHER completion that ErrorTail adds.
bool CDrive::SingleStep(const std::string& name, const std::string& failure, int32_t result) {
  if (result != 0) {
    RaiseTestStatusInformation(name, "", "", 100);
    RaiseTestCompletion(name, TESTRES_OK);
    return true;
  }
  RaiseTestStatusInformation(name, "", failure, -1);
  RecordError(kLabel, hvx::ErrorInfo{0, WithCause(failure + ".", drive::drv::LastErrorDescription())});
  RaiseTestCompletion(name, TESTRES_ERROR);
  RaiseTestStatusInformation(name, "", GetEntireErrorDescription(), -1);
  return false;
}

// lngFileLen is in bytes and goes to the library as given, unlike Test, which converts KB steps.
// The first status event is blank and the second names the size.
bool CDrive::TestSeqRead(int32_t lngDriveNo, int32_t lngFileLen) {
  const std::string name = "Sequential Read Write";
  const std::string size = std::to_string(lngFileLen) + " bytes";
  RaiseTestStatusInformation(name, "", "", 0);
  RaiseTestStatusInformation(name, "File size: " + size, "", 0);
  const int32_t result = drive::drv::SequentialReadWrite(lngDriveNo, lngFileLen);
  return SingleStep(name, name + " error. Testing file size: " + size, result);
}

bool CDrive::TestRandRead(int32_t lngDriveNo, int32_t lngFileLen, int32_t lngComparesNo) {
  const std::string name = "Random Read Write";
  const std::string size = std::to_string(lngFileLen) + " bytes";
  RaiseTestStatusInformation(name, "", "", 0);
  RaiseTestStatusInformation(name, "File size: " + size, "", 0);
  const int32_t result = drive::drv::RandomReadWrite(lngDriveNo, lngFileLen, lngComparesNo);
  return SingleStep(name, name + " error. Testing file size: " + size, result);
}

bool CDrive::TestSeek(int32_t lngDriveNo, int32_t lngTrackNo) {
  const std::string name = "Seek track";
  const std::string track = std::to_string(lngTrackNo);
  RaiseTestStatusInformation(name, "", "", 0);
  RaiseTestStatusInformation(name, "Track No: " + track, "", 0);
  const int32_t result = drive::drv::SeekTrack(lngDriveNo, lngTrackNo);
  return SingleStep(name, name + " error. Testing Track: " + track, result);
}

}  // namespace hvxtest
