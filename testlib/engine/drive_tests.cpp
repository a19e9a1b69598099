// Drive tests: the standard builders of hard, CD/DVD and floppy drives, the manual builder and
// the runner TestDrive.
#include <array>

#include "runtime/numeric.h"
#include "testlib/engine/engine_support.h"
#include "testlib/engine/runner_guard.h"

namespace hvxtest {

namespace {

constexpr std::array<int32_t, 6> kStandardDriveFlags{TEST_DRV_SEQUENTIAL_READ, TEST_DRV_RANDOM_READ,
                                                     TEST_DRV_SEQUENTIAL_SEEK, TEST_DRV_RANDOM_SEEK,
                                                     TEST_DRV_FUNNEL_SEEK,     TEST_DRV_QUICK};

constexpr std::array<const char*, 6> kDriveTestKinds{"Sequential Read", "Random Read",  "Sequential Seek",
                                                     "Random Seek",     "Funnel Seek", "Quick Test"};

struct DriveComponent {
  const char* prefix;         // of the test name
  const char* componentName;
};

DriveComponent ComponentOf(EnumComponentType type) {
  switch (type) {
    case CT_CD: return {"CDROM/DVD Test - ", "CD/DVD"};
    case CT_FDD: return {"Floppy Drive Test - ", "Floppy Drive"};
    default: return {"Hard Drive Test - ", "Hard drive"};
  }
}

// The letter of a drive index (0 = A:), computed as the character code of "A" plus the index;
// an overflow is error 6 and a code that is no character error 5.
std::string DriveLetter(int32_t driveIndex) {
  const int32_t code = hvx::add32('A', driveIndex);
  if (code < 0 || code > 255) throw hvx::RuntimeError(hvx::kErrInvalidCall);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  // Codes above 127 name the Latin-1 character, written in UTF-8.
  return std::string{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

}  // namespace

void CTestMain::AddStandardDriveTest(EnumComponentType type, int32_t TestCode, int32_t DriveNo, int32_t RndTests,
                                     int32_t FileMaxStep, int32_t FileInitSize, int32_t TrackPercent) {
  // A manual drive test sent from another computer comes in a drive record with its manual
  // code: the number of comparisons in RndTests, the file size in FileInitSize and the track in
  // TrackPercent. Queued as a standard test it would lack the manual test's parameters.
  if (TestCode == TEST_DRV_SEQUENTIAL_READ_MANUAL || TestCode == TEST_DRV_RANDOM_READ_MANUAL ||
      TestCode == TEST_DRV_SEQUENTIAL_SEEK_MANUAL) {
    AddDriveManualTest(TestCode, DriveNo, FileInitSize, RndTests, TrackPercent);
    return;
  }
  const DriveComponent component = ComponentOf(type);
  auto test = engine::NewTest(TestCode, component.componentName, type);
  std::string name;
  for (size_t i = 0; i < kStandardDriveFlags.size(); ++i)
    if (kStandardDriveFlags[i] == TestCode) name = std::string(component.prefix) + kDriveTestKinds[i];
  test->Name(name + " on Drive " + DriveLetter(DriveNo) + ":");
  engine::AddParam(*test, "DRIVENO", Variant(DriveNo));
  engine::AddParam(*test, "RANDOMTESTS", Variant(RndTests));
  engine::AddParam(*test, "FILEMAXSTEP", Variant(FileMaxStep));
  engine::AddParam(*test, "FILEINITSIZE", Variant(FileInitSize));
  engine::AddParam(*test, "TRACKPERCENT", Variant(TrackPercent));
  queue().Add(test);
}

void CTestMain::AddHDDTest(int32_t /*ID*/, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                           int32_t FileInitSize, int32_t TrackPercent) {
  AddStandardDriveTest(CT_HDD, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
}

void CTestMain::AddCDTest(int32_t /*ID*/, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                          int32_t FileInitSize, int32_t TrackPercent) {
  AddStandardDriveTest(CT_CD, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
}

void CTestMain::AddFDDTest(int32_t /*ID*/, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                           int32_t FileInitSize, int32_t TrackPercent) {
  AddStandardDriveTest(CT_FDD, TestCode, DriveNo, RndTests, FileMaxStep, FileInitSize, TrackPercent);
}

void CTestMain::AddDriveManualTest(int32_t lTestCode, int32_t lngDriveIndex, int32_t lFileSize, int32_t lNoCompars,
                                   int32_t lTrack) {
  auto test = engine::NewTest(lTestCode, "Drive", CT_HDD);
  engine::AddParam(*test, "DRVNO", Variant(lngDriveIndex));
  engine::AddParam(*test, "FILELEN", Variant(lFileSize));
  engine::AddParam(*test, "NRCOMP", Variant(lNoCompars));
  engine::AddParam(*test, "TRACKNO", Variant(lTrack));
  queue().Add(test);
}

void CTestMain::TestDrive(CTest& t) {
  RunGuarded("TestDrive", [&] {
    if (!mvaroDrive) mvaroDrive = Bind(testers().CreateDrive(), standardRelay_, "CDrive");
    std::shared_ptr<IDrive> drive = mvaroDrive;
    auto param = [&](const char* key) { return engine::Param(t, key).toLong(); };

    for (int32_t flag : kStandardDriveFlags) {
      if (!engine::HasFlag(t.Code(), flag)) continue;
      drive->DriveNo(param("DRIVENO"));
      drive->RandomTestReadNo(param("RANDOMTESTS"));
      drive->TestFileMaxSteps(param("FILEMAXSTEP"));
      drive->TestFileSize(param("FILEINITSIZE"));
      drive->TestTrackPercent(param("TRACKPERCENT"));
      drive->Test(flag);
      pump().processEvents();
      RaiseTestsOverallProgress(OverallProgress());
    }
    if (engine::HasFlag(t.Code(), TEST_DRV_SEQUENTIAL_READ_MANUAL)) {
      int32_t driveNo = param("DRVNO"), length = param("FILELEN");
      drive->TestSeqRead(driveNo, length);
    }
    if (engine::HasFlag(t.Code(), TEST_DRV_RANDOM_READ_MANUAL)) {
      int32_t driveNo = param("DRVNO"), length = param("FILELEN"), compares = param("NRCOMP");
      drive->TestRandRead(driveNo, length, compares);
    }
    if (engine::HasFlag(t.Code(), TEST_DRV_SEQUENTIAL_SEEK_MANUAL)) {
      int32_t driveNo = param("DRVNO"), track = param("TRACKNO");
      drive->TestSeek(driveNo, track);
    }
  });
}

}  // namespace hvxtest
