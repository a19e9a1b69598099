// The real drive tester with the real disk-kernel library on a fixture drive, driven by the
// engine: C: is a temporary folder posing as a mounted partition whose device is a disk image
// of 8 MiB (8 tracks), A: and D: are drives without a medium. What the client sees for the
// read-write, seek and quick tests: passes, the library's failure text, pause and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/drive/cdrive.h"
#include "tests/support/drive_tree.h"
#include "tests/support/event_log.h"
#include "tests/support/temp_folder.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Overall;
using hvx::testsupport::Status;

constexpr uint64_t kImageBytes = 8 << 20;

std::string ReadFile(const std::string& path) {
  std::string content;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
  }
  return content;
}

// The engine with the tester the library installs, a scripted pump and a recording user
// interface. The system tree is one per process (the library reads its place once), so the
// tree is made once for all tests here.
class DriveEngineTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    tree = new hvx::testsupport::DriveTree;
    ::setenv("HVX_SYSROOT", tree->rootPath().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete tree;
    tree = nullptr;
  }

  DriveEngineTest() : pumpScope_(pump), uiScope_(ui) {
    TesterFactory::instance().reset();
    InstallDriveTester(TesterFactory::instance());
    tree->makeDeviceImage(kImageBytes);
    image = ReadFile(tree->deviceImagePath());
    engine = CTestMain::Create();
    engine->EventSink(events.get());
  }
  ~DriveEngineTest() override { TesterFactory::instance().reset(); }

  // Runs something when the client first sees a status whose name and parameters match.
  void OnStatus(const std::string& prefix, std::function<void()> action) {
    watch_ = prefix;
    action_ = std::move(action);
    pump.onEveryPump([this] {
      if (!action_) return;
      for (const auto& line : events->lines())
        if (line.rfind(watch_, 0) == 0) {
          auto run = std::move(action_);
          action_ = nullptr;
          run();
          return;
        }
    });
  }

  static inline hvx::testsupport::DriveTree* tree = nullptr;
  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::RecordingUi ui;
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();
  std::shared_ptr<CTestMain> engine;
  std::string image;

 private:
  std::string watch_;
  std::function<void()> action_;
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedUi uiScope_;
};

TEST_F(DriveEngineTest, EveryStandardTestPassesOnTheFixtureDriveAndLeavesNothingBehind) {
  engine->AddHDDTest(0, 63, 2, 20, 3, 64, 100);  // all six, 64 KB first and 3 sizes, every track
  engine->ExecuteTests();

  // The engine relays progress in rises of 20 points or more.
  const auto readWrite = [](const std::string& name) {
    return Lines{Status(name, "File size: 64 Kb", "", 33), Status(name, "File size: 128 Kb", "", 67),
                 Status(name, "File size: 256 Kb", "", 100), Completion(name, TESTRES_OK), Overall(100)};
  };
  const auto seek = [](const std::string& name, int a, int b, int c) {
    return Lines{Status(name, "Track: " + std::to_string(a), "", 25), Status(name, "Track: " + std::to_string(b), "", 50),
                 Status(name, "Track: " + std::to_string(c), "", 75), Status(name, "", "", 100),
                 Completion(name, TESTRES_OK), Overall(100)};
  };
  Lines want;
  for (const Lines& part : {readWrite("Sequential Read Write on Drive C"), readWrite("Random Read Write on Drive C"),
                            seek("Linear Seek on Drive C", 2, 4, 6)})
    want.insert(want.end(), part.begin(), part.end());
  // The random seek's tracks are drawn: take them from what came, and check they are tracks.
  const Lines& got = events->lines();
  ASSERT_GT(got.size(), want.size() + 3);
  std::vector<int> drawn;
  for (size_t i = want.size(); i < want.size() + 3; ++i) {
    const std::string prefix = "status|Random Seek on Drive C|Track: ";
    ASSERT_EQ(got[i].rfind(prefix, 0), 0u) << got[i];
    drawn.push_back(std::stoi(got[i].substr(prefix.size())));
    EXPECT_TRUE(drawn.back() >= 0 && drawn.back() <= 7) << got[i];
  }
  for (const Lines& part : {seek("Random Seek on Drive C", drawn[0], drawn[1], drawn[2]),
                            seek("Funnel Seek on Drive C", 2, 4, 6),
                            Lines{Status("Quick Test on Drive C", "", "", 100),
                                  Completion("Quick Test on Drive C", TESTRES_OK), Overall(100)}})
    want.insert(want.end(), part.begin(), part.end());
  EXPECT_EQ(got, want);

  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_TRUE(tree->mountEntries().empty());                // the test files are gone
  EXPECT_EQ(ReadFile(tree->deviceImagePath()), image);      // the device was only read
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(DriveEngineTest, FailuresReachTheClientWithTheirTexts) {
  tree->removeDeviceImage();  // C:'s device can no longer be opened
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 20, 3, 64, 100);
  engine->AddCDTest(0, TEST_DRV_SEQUENTIAL_READ, 3, 20, 3, 64, 100);  // D: holds no disc
  engine->AddCDTest(0, TEST_DRV_SEQUENTIAL_SEEK, 3, 20, 3, 64, 100);
  engine->ExecuteTests();

  const std::string quick = "Quick Test on Drive C", seqD = "Sequential Read Write on Drive D",
                    linearD = "Linear Seek on Drive D";
  const std::string stepFailure = quick + " error. Testing value: 0";
  const std::string missing = " (No such file or directory; the device is missing: unplugged or switched off)";
  const std::string missingC = "Cannot find the device /dev/sda1 of drive C:" + missing;
  const std::string missingD = "Cannot find the device /dev/sr0 of drive D:" + missing;
  EXPECT_EQ(events->lines(),
            (Lines{Status(quick, "", stepFailure, -1), Comment(stepFailure), Completion(missingC, TESTRES_OTHER),
                   Completion(quick, TESTRES_ERROR),
                   Status(quick, "", "[CDrive.Test] Error Code 0: " + stepFailure + ". " + missingC, -1), Overall(33),
                   Completion("Disk not inserted in unit!", TESTRES_OTHER), Completion(seqD, TESTRES_ERROR),
                   Status(seqD, "", "[CDrive.Test] Error Code 71: Disk not ready: drive D: has no mounted medium", -1),
                   Overall(67), Comment("Cannot retrieve the number tracks for drive D."),
                   Completion(missingD, TESTRES_OTHER), Completion(linearD, TESTRES_ERROR),
                   Status(linearD, "",
                          "[CDrive.Test] Error Code 0: Cannot retrieve the number tracks for drive D. " + missingD, -1),
                   Overall(100)}));
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(engine->Tests()->ItemByIdx(i)->result(), TESTRES_ERROR) << i;
  EXPECT_TRUE(tree->mountEntries().empty());
}

TEST_F(DriveEngineTest, PauseHoldsTheSeekTestUntilResume) {
  int waits = 0;
  OnStatus("status|Linear Seek on Drive C|Track: 2|", [this] {
    events->add("pause");
    engine->PauseTests();
  });
  pump.onWait([&](int32_t) {
    events->add("wait");
    if (++waits == 3) engine->ResumeTests();
  });
  engine->AddHDDTest(0, TEST_DRV_SEQUENTIAL_SEEK, 2, 20, 3, 64, 100);
  engine->ExecuteTests();
  const std::string name = "Linear Seek on Drive C";
  EXPECT_EQ(events->lines(),
            (Lines{Status(name, "Track: 2", "", 25), "pause", "wait", "wait", "wait", Status(name, "Track: 4", "", 50),
                   Status(name, "Track: 6", "", 75), Status(name, "", "", 100), Completion(name, TESTRES_OK),
                   Overall(100)}));
}

TEST_F(DriveEngineTest, AbortEndsTheRunningTestAfterItsStepAndSkipsTheRest) {
  OnStatus("status|Sequential Read Write on Drive C|File size: 64 Kb|", [this] {
    events->add("abort");
    engine->AbortTests();
  });
  engine->AddHDDTest(0, TEST_DRV_SEQUENTIAL_READ, 2, 20, 3, 64, 100);
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 20, 3, 64, 100);
  engine->ExecuteTests();
  const std::string name = "Sequential Read Write on Drive C";
  EXPECT_EQ(events->lines(),
            (Lines{Status(name, "File size: 64 Kb", "", 33), "abort", Status(name, "", "", 100),
                   Completion(name, TESTRES_ABORTED), Overall(50), Completion("Hard Drive Test - Quick Test on Drive C:", TESTRES_ABORTED)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ABORTED);
  EXPECT_TRUE(tree->mountEntries().empty());
}

// A disc cannot be written: its read-write tests read the data on it twice and compare, sized
// by the data it holds instead of failing for want of free space.
TEST_F(DriveEngineTest, ReadWriteTestsOfADiscReadItsData) {
  const std::string disc = tree->discFolder();
  hvx::testsupport::WriteFile(disc + "/track01.dat", std::string(400 << 10, 'a'));
  hvx::testsupport::WriteFile(disc + "/video/track02.dat", std::string(300 << 10, 'b'));
  tree->insertDisc();
  engine->AddCDTest(0, TEST_DRV_SEQUENTIAL_READ, 3, 20, 3, 64, 100);
  engine->AddCDTest(0, TEST_DRV_RANDOM_READ, 3, 20, 3, 64, 100);
  engine->ExecuteTests();
  tree->ejectDisc();
  const std::string seq = "Sequential Read Write on Drive D", random = "Random Read Write on Drive D";
  Lines want;
  for (const std::string& name : {seq, random}) {
    for (const auto& [size, percent] : {std::pair{"64 Kb", 33}, {"128 Kb", 67}, {"256 Kb", 100}})
      want.push_back(Status(name, std::string("File size: ") + size, "", percent));
    want.push_back(Completion(name, TESTRES_OK));  // the closing status adds no progress to relay
    want.push_back(Overall(name == seq ? 50 : 100));
  }
  EXPECT_EQ(events->lines(), want);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(disc)) entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"track01.dat", "video"}));
  std::filesystem::remove_all(disc + "/video");
  std::filesystem::remove(disc + "/track01.dat");
}

TEST_F(DriveEngineTest, ManualStepsRunOneCallEach) {
  engine->AddDriveManualTest(0x400 | 0x1000, 2, 65536, 1, 7);   // a 64 KB pass and the last track
  engine->AddDriveManualTest(0x1000, 2, 0, 0, 8);               // one past the last track
  engine->ExecuteTests();
  const std::string seq = "Sequential Read Write", seek = "Seek track";
  EXPECT_EQ(events->lines(),
            (Lines{Status(seq, "", "", 100), Completion(seq, TESTRES_OK), Status(seek, "", "", 100),
                   Completion(seek, TESTRES_OK), Status(seek, "", "Seek track error. Testing Track: 8", -1),
                   Completion(seek, TESTRES_ERROR),
                   Status(seek, "",
                          "[CDrive.Test] Error Code 0: Seek track error. Testing Track: 8. Track 8 is outside drive C: "
                          "(tracks 0 to 7)",
                          -1)}));
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ERROR);
  EXPECT_TRUE(tree->mountEntries().empty());
}

}  // namespace
}  // namespace hvxtest
