// The drive tester against a stand-in disk-kernel library and a drive space of the test's
// making: its exact events for each standard test, the checks before the steps and their
// error tails, a failing step with the library's text, pause and abort between library calls,
// and the single-step methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "runtime/error.h"
#include "runtime/native_binding.h"
#include "testlib/testers/drive/cdrive.h"
#include "tests/support/event_log.h"
#include "tests/testlib/drive/fake_drv_state.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Status;

// Free space is given to the space stub in bytes, while the expected texts speak in Kb, so sizes
// are written as multiples of this.
constexpr uint64_t kKB = 1024;

// A drive-space stub: a drive in notReady throws the disk-not-ready runtime error, a drive missing
// from bytes has no answer, and any other drive reports its byte count.
class FakeSpace : public drive::IDriveSpace {
 public:
  std::optional<uint64_t> AvailableBytes(int32_t driveIndex) const override {
    // notReady is checked first, so a drive listed in both maps throws instead of reporting its
    // bytes.
    if (notReady.count(driveIndex) != 0) throw hvx::RuntimeError(drive::kErrDiskNotReady, "Disk not ready");
    auto it = bytes.find(driveIndex);
    // No entry means the space cannot be read; the "letter with no drive" case depends on this
    // empty answer.
    if (it == bytes.end()) return std::nullopt;
    return it->second;
  }
  std::map<int32_t, uint64_t> bytes;
  std::set<int32_t> notReady;
};

FakeDrvState& Drv() { return *FakeDrv_State(); }

class CDriveTest : public ::testing::Test {
 public:
  CDriveTest() : pumpScope_(pump) {
    hvx::NativeLibrary::overridePath("HalvexDRV", FAKE_DRV_PATH);
    Drv().reset();
    // Each library call is logged as "call <call>" into the same event log the tester writes to,
    // so the expected lines interleave statuses and calls in order; a test's onStep then runs
    // during that call.
    Drv().onStep = [this](int step) {
      events->add("call " + Drv().calls.back());
      if (onStep) onStep(step);
    };
    // Drive index 2 is C: (the names show 0 as A and 3 as D); 10485760 KB is 10 GB.
    space->bytes[2] = 10485760 * kKB;  // C: 10 GB free
    tester->setEventSink(events);
    tester->DriveNo(2);
    // The read count 50 appears as the last argument of every "rand" call.
    tester->RandomTestReadNo(50);
    tester->TestFileMaxSteps(10);
    tester->TestFileSize(64);
    tester->TestTrackPercent(100);
  }
  ~CDriveTest() override {
    Drv().reset();
    hvx::NativeLibrary::clearOverrides();
  }

  // A new tester on C: with 10 GB free and a library that answers everything, for one case of a table.
  void FreshStart() {
    // Resets the library state and the space, and replaces the tester, so no pause, abort, error
    // record or setting from an earlier table case carries over. The event log is kept; callers
    // clear it.
    Drv().reset();
    space->bytes[2] = 10485760 * kKB;
    space->notReady.clear();
    tester = std::make_shared<CDrive>(space);
    tester->setEventSink(events);
    tester->DriveNo(2);
    tester->TestFileMaxSteps(10);
    tester->TestFileSize(64);
    tester->TestTrackPercent(100);
  }

  // The events of one read-write step that passed.
  static void PassedReadWriteStep(Lines& want, const std::string& name, const std::string& size,
                                  const std::string& call, int before, int after) {
    // One passed step is three lines: a status naming the file size with the percent before the
    // step, the library call, and the same status with the percent after it.
    want.push_back(Status(name, "File size: " + size, "", before));
    want.push_back("call " + call);
    want.push_back(Status(name, "File size: " + size, "", after));
  }

  // The fake pump that pumpScope_ installs; tests count its process and pump calls and script what
  // happens while it waits.
  hvx::platform::fakes::ScriptedMessagePump pump;
  std::shared_ptr<FakeSpace> space = std::make_shared<FakeSpace>();
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();
  std::shared_ptr<CDrive> tester = std::make_shared<CDrive>(space);
  std::function<void(int)> onStep;

 private:
  // Declared after pump, so pump is built before the scope takes it and destroyed after the scope
  // ends.
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
};

// ---------------------------------------------------------------- read-write tests

TEST_F(CDriveTest, SequentialReadWriteDoublesTheFileUpToTheStepCap) {
  // 10 GB free and 64 KB first: 17 doublings would fit, 10 are allowed.
  const std::string name = "Sequential Read Write on Drive C";
  EXPECT_TRUE(tester->Test(TEST_DRV_SEQUENTIAL_READ));

  // The tester's own size texts: Kb below 1024 KB and Mb from there on.
  const char* sizes[] = {"64 Kb", "128 Kb", "256 Kb", "512 Kb", "1 Mb", "2 Mb", "4 Mb", "8 Mb", "16 Mb", "32 Mb"};
  Lines want{Status(name, "", "", 0)};
  for (int k = 0; k < 10; ++k)
    PassedReadWriteStep(want, name, sizes[k], "seq 2 " + std::to_string((64 << k) * 1024), k * 10, (k + 1) * 10);
  want.push_back(Status(name, "", "", 100));
  want.push_back(Completion(name, TESTRES_OK));
  EXPECT_EQ(events->lines(), want);
  // Once before each call and twice after it.
  EXPECT_EQ(pump.processCount(), 30);
  EXPECT_TRUE(pump.waits().empty());
}

TEST_F(CDriveTest, RandomReadWriteHandsTheReadCountToTheLibrary) {
  space->bytes[2] = 1024 * kKB;  // 16 times the first size: 4 steps
  const std::string name = "Random Read Write on Drive C";
  EXPECT_TRUE(tester->Test(TEST_DRV_RANDOM_READ));
  Lines want{Status(name, "", "", 0)};
  // Four steps, so each one advances the progress by 25.
  PassedReadWriteStep(want, name, "64 Kb", "rand 2 65536 50", 0, 25);
  PassedReadWriteStep(want, name, "128 Kb", "rand 2 131072 50", 25, 50);
  PassedReadWriteStep(want, name, "256 Kb", "rand 2 262144 50", 50, 75);
  PassedReadWriteStep(want, name, "512 Kb", "rand 2 524288 50", 75, 100);
  want.push_back(Status(name, "", "", 100));
  want.push_back(Completion(name, TESTRES_OK));
  EXPECT_EQ(events->lines(), want);
}

TEST_F(CDriveTest, TerabytesFreeAreNoOverflow) {
  space->bytes[2] = uint64_t{3} << 40;  // 3 TB: more KB than 32 bits hold
  tester->TestFileMaxSteps(2);
  EXPECT_TRUE(tester->Test(TEST_DRV_SEQUENTIAL_READ));
  // The step cap of 2 stops the test after 64 KB and 128 KB, although 3 TB would allow many more
  // doublings.
  EXPECT_EQ(Drv().calls, (std::vector<std::string>{"seq 2 65536", "seq 2 131072"}));
  EXPECT_EQ(events->lines().back(), Completion("Sequential Read Write on Drive C", TESTRES_OK));
}

TEST_F(CDriveTest, AFailingStepEndsWithTheLibrarysText) {
  space->bytes[2] = 1024 * kKB;
  Drv().failAtStep = 3;
  const std::string name = "Sequential Read Write on Drive C";
  const std::string failure = name + " error. Testing value: 256";
  EXPECT_FALSE(tester->Test(TEST_DRV_SEQUENTIAL_READ));
  Lines want{Status(name, "", "", 0)};
  PassedReadWriteStep(want, name, "64 Kb", "seq 2 65536", 0, 25);
  PassedReadWriteStep(want, name, "128 Kb", "seq 2 131072", 25, 50);
  // A failed step logs a status with the failure text and percent -1, a comment, the library's
  // reason as an OTHER completion, the ERROR completion, and a last status with code 0 that joins
  // failure and reason.
  want.insert(want.end(), {Status(name, "File size: 256 Kb", "", 50), "call seq 2 262144", Status(name, "", failure, -1),
                           Comment(failure), Completion("Data read back differs at byte 4096", TESTRES_OTHER),
                           Completion(name, TESTRES_ERROR),
                           Status(name, "", "[CDrive.Test] Error Code 0: " + failure + ". Data read back differs at byte 4096",
                                  -1)});
  EXPECT_EQ(events->lines(), want);
  EXPECT_EQ(Drv().calls.back(), "lasterror");  // fetched at once after the failed call
}

TEST_F(CDriveTest, AStepOfTwoGigabytesOrMoreIsAnOverflowAfterItsOpeningStatus) {
  space->bytes[2] = uint64_t{8} << 40;
  // 1048576 KB is 1 GB; the second step doubles it to 2 GB. That step logs its opening status,
  // then ends in error 6 without a library call.
  tester->TestFileSize(1048576);  // 1 GB
  tester->TestFileMaxSteps(3);
  const std::string name = "Sequential Read Write on Drive C";
  EXPECT_FALSE(tester->Test(TEST_DRV_SEQUENTIAL_READ));
  Lines want{Status(name, "", "", 0)};
  // With three steps allowed, the percent after the first is 100 / 3 rounded, 33.
  PassedReadWriteStep(want, name, "1 Gb", "seq 2 1073741824", 0, 33);
  want.insert(want.end(), {Status(name, "File size: 2 Gb", "", 33), Completion(name, TESTRES_ERROR),
                           Status(name, "", "[CDrive.Test] Error Code 6: Overflow", -1)});
  EXPECT_EQ(events->lines(), want);
}

// ---------------------------------------------------------------- seek tests

TEST_F(CDriveTest, SeekTestsVisitTheirTracksWithProgressBeforeEachSeek) {
  Drv().tracks = 8;
  struct Case {
    int32_t flag;
    std::string name;
    std::vector<int32_t> tracks;  // empty: drawn at random
  };
  const Case cases[] = {
      {TEST_DRV_SEQUENTIAL_SEEK, "Linear Seek on Drive C", {0, 1, 2, 3, 4, 5, 6, 7}},
      {TEST_DRV_FUNNEL_SEEK, "Funnel Seek on Drive C", {0, 7, 1, 6, 2, 5, 3, 4, 4, 3, 5, 2, 6, 1, 7, 0}},
      {TEST_DRV_QUICK, "Quick Test on Drive C", {0}},
      {TEST_DRV_RANDOM_SEEK, "Random Seek on Drive C", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events->clear();
    Drv().calls.clear();
    Drv().seeks.clear();
    EXPECT_TRUE(tester->Test(c.flag));

    std::vector<int32_t> tracks = c.tracks;
    if (tracks.empty()) {
      tracks = Drv().seeks;
      ASSERT_EQ(tracks.size(), 8u);
      for (int32_t t : tracks) EXPECT_TRUE(t >= 0 && t <= 7) << t;
    }
    EXPECT_EQ(Drv().seeks, tracks);
    // Every seek test first asks the library for the track count of drive 2.
    EXPECT_EQ(Drv().calls.front(), "tracks 2");
    const int n = static_cast<int>(tracks.size());
    Lines want{Status(c.name, "", "", 0)};
    for (int k = 0; k < n; ++k) {
      // Halves round to even: with 8 steps 0, 12, 25, 38, 50, 62, 75, 88.
      const int percent = static_cast<int>(std::nearbyint(k * 100.0 / n));
      want.push_back(Status(c.name, "Track: " + std::to_string(tracks[k]), "", percent));
      want.push_back("call seek 2 " + std::to_string(tracks[k]));
    }
    want.push_back(Status(c.name, "", "", 100));
    want.push_back(Completion(c.name, TESTRES_OK));
    EXPECT_EQ(events->lines(), want);
  }
}

TEST_F(CDriveTest, FunnelSeekNeverAsksForTheTrackPastTheLast) {
  // The stand-in refuses track 100 of a 100-track drive, as the real library does.
  EXPECT_TRUE(tester->Test(TEST_DRV_FUNNEL_SEEK));
  // 200 seeks are two per track of 100; the second seek is 99, the last track, and no seek goes
  // past it.
  ASSERT_EQ(Drv().seeks.size(), 200u);
  EXPECT_EQ(Drv().seeks[0], 0);
  EXPECT_EQ(Drv().seeks[1], 99);
  EXPECT_EQ(*std::max_element(Drv().seeks.begin(), Drv().seeks.end()), 99);
  EXPECT_EQ(events->lines().back(), Completion("Funnel Seek on Drive C", TESTRES_OK));
}

TEST_F(CDriveTest, AnUnknownTestTypeOpensAndClosesWithoutAStep) {
  // Flag 64 matches no test: the name is empty, the progress goes from 0 to 100 with an OK
  // completion, and the library is never called.
  EXPECT_TRUE(tester->Test(64));
  EXPECT_EQ(events->lines(), (Lines{Status("", "", "", 0), Status("", "", "", 100), Completion("", TESTRES_OK)}));
  EXPECT_TRUE(Drv().calls.empty());
}

// ---------------------------------------------------------------- checks before the steps

TEST_F(CDriveTest, ChecksBeforeTheStepsEndInTheErrorTail) {
  // The OTHER completion logged when a drive's space cannot be read, for a missing drive as well
  // as for one with no medium.
  const std::string notInserted = "Disk not inserted in unit!";
  struct Case {
    const char* what;
    std::function<void(CDriveTest&)> arrange;
    int32_t flag;
    Lines want;
  };
  const std::string seqC = "Sequential Read Write on Drive C";
  // Each case arranges one failing precondition on a fresh tester. Every expected list ends with
  // an ERROR completion and a percent -1 status with "[CDrive.Test] Error Code n: ...".
  const Case cases[] = {
      {"a letter with no drive",
       [](CDriveTest& t) { t.tester->DriveNo(3); }, TEST_DRV_SEQUENTIAL_READ,
       {Comment("Cannot retrieve available space for drive D."), Completion(notInserted, TESTRES_OTHER),
        Completion("Sequential Read Write on Drive D", TESTRES_ERROR),
        Status("Sequential Read Write on Drive D", "",
               "[CDrive.Test] Error Code 0: Cannot retrieve available space for drive D. There is no drive D:.", -1)}},
      {"a drive without a medium",
       [](CDriveTest& t) {
         t.tester->DriveNo(0);
         // Drive A is made not ready, so the stub's runtime error supplies code 71 and its text,
         // and no comment line precedes the completions.
         t.space->notReady.insert(0);
       },
       TEST_DRV_RANDOM_READ,
       {Completion(notInserted, TESTRES_OTHER), Completion("Random Read Write on Drive A", TESTRES_ERROR),
        Status("Random Read Write on Drive A", "", "[CDrive.Test] Error Code 71: Disk not ready", -1)}},
      {"a full drive", [](CDriveTest& t) { t.space->bytes[2] = 0; }, TEST_DRV_SEQUENTIAL_READ,
       {Comment("Insufficient space available on drive C. "), Completion(seqC, TESTRES_ERROR),
        Status(seqC, "",
               "[CDrive.Test] Error Code 0: Insufficient space available on drive C. 0 Kb available; the first test "
               "file is 64 Kb and 10 file sizes are allowed.",
               -1)}},
      {"less room than the first file needs", [](CDriveTest& t) { t.space->bytes[2] = 40 * kKB; },
       TEST_DRV_SEQUENTIAL_READ,
       {Comment("Insufficient space available on drive C. "), Completion(seqC, TESTRES_ERROR),
        Status(seqC, "",
               "[CDrive.Test] Error Code 0: Insufficient space available on drive C. 40 Kb available; the first test "
               "file is 64 Kb and 10 file sizes are allowed.",
               -1)}},
      {"no file sizes allowed", [](CDriveTest& t) { t.tester->TestFileMaxSteps(0); }, TEST_DRV_SEQUENTIAL_READ,
       {Comment("Insufficient space available on drive C. "), Completion(seqC, TESTRES_ERROR),
        Status(seqC, "",
               "[CDrive.Test] Error Code 0: Insufficient space available on drive C. 10 Gb available; the first test "
               "file is 64 Kb and 0 file sizes are allowed.",
               -1)}},
      {"first file size 0", [](CDriveTest& t) { t.tester->TestFileSize(0); }, TEST_DRV_SEQUENTIAL_READ,
       {Completion(seqC, TESTRES_ERROR), Status(seqC, "", "[CDrive.Test] Error Code 11: Division by zero", -1)}},
      {"no track count",
       [](CDriveTest&) {
         Drv().tracks = 0;
       },
       TEST_DRV_FUNNEL_SEEK,
       {Comment("Cannot retrieve the number tracks for drive C."), Completion("No such device", TESTRES_OTHER),
        Completion("Funnel Seek on Drive C", TESTRES_ERROR),
        Status("Funnel Seek on Drive C", "",
               "[CDrive.Test] Error Code 0: Cannot retrieve the number tracks for drive C. No such device", -1)}},
      {"no track to visit", [](CDriveTest& t) { t.tester->TestTrackPercent(0); }, TEST_DRV_SEQUENTIAL_SEEK,
       {Completion("Linear Seek on Drive C", TESTRES_ERROR),
        Status("Linear Seek on Drive C", "", "[CDrive.Test] Error Code 9: Subscript out of range", -1)}},
      {"a drive index that is no letter", [](CDriveTest& t) { t.tester->DriveNo(-66); }, TEST_DRV_QUICK,
       {Completion("", TESTRES_ERROR),
        Status("", "", "[CDrive.Test] Error Code 5: Invalid procedure call or argument", -1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before FreshStart replaces tester; each arrange function gets the fixture rather than
    // the tester, so it reaches the new one.
    CDriveTest& self = *this;
    FreshStart();
    events->clear();
    c.arrange(self);
    EXPECT_FALSE(tester->Test(c.flag));
    EXPECT_EQ(events->lines(), c.want);
    // No step was tried.
    for (const auto& call : Drv().calls) EXPECT_TRUE(call == "tracks 2" || call == "lasterror") << call;
  }
}

// Every way the tester can fail leaves an error text that says what failed and why in words:
// never an empty description, never a bare number.
TEST_F(CDriveTest, EveryFailureTextNamesItsCause) {
  struct Case {
    const char* what;
    std::function<void(CDriveTest&)> arrange;
    std::function<bool(CDrive&)> run;
  };
  // Wraps Test with a fixed flag in the run signature the table uses, beside the single-step
  // cases.
  const auto test = [](int32_t flag) { return [flag](CDrive& d) { return d.Test(flag); }; };
  const Case cases[] = {
      {"no such drive", [](CDriveTest& t) { t.tester->DriveNo(7); }, test(TEST_DRV_RANDOM_READ)},
      {"no medium", [](CDriveTest& t) { t.space->notReady.insert(2); }, test(TEST_DRV_SEQUENTIAL_READ)},
      {"full drive", [](CDriveTest& t) { t.space->bytes[2] = 0; }, test(TEST_DRV_SEQUENTIAL_READ)},
      {"no track count", [](CDriveTest&) { Drv().tracks = -1; }, test(TEST_DRV_QUICK)},
      {"no track count, no reason given",
       [](CDriveTest&) {
         Drv().tracks = 0;
         Drv().tracksError = "";
       },
       test(TEST_DRV_RANDOM_SEEK)},
      {"a seek fails", [](CDriveTest&) { Drv().failAtStep = 2; }, test(TEST_DRV_SEQUENTIAL_SEEK)},
      {"a read-write step fails, no reason given",
       [](CDriveTest&) {
         Drv().failAtStep = 1;
         Drv().stepError = "";
       },
       test(TEST_DRV_RANDOM_READ)},
      {"an overflow", [](CDriveTest& t) { t.tester->TestTrackPercent(INT32_MAX); }, test(TEST_DRV_FUNNEL_SEEK)},
      {"a single seek fails", [](CDriveTest&) { Drv().failAtStep = 1; }, [](CDrive& d) { return d.TestSeek(2, 5); }},
      {"a single read-write fails, no reason given",
       [](CDriveTest&) {
         Drv().failAtStep = 1;
         Drv().stepError = "";
       },
       [](CDrive& d) { return d.TestSeqRead(2, 4096); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshStart();
    c.arrange(*this);
    EXPECT_FALSE(c.run(*tester));
    const std::string text = tester->GetEntireErrorDescription();
    // The description has the form "[source] Error Code n: cause"; the part after the first ": "
    // is the cause, and at least 8 letters rule out an empty cause or a bare number.
    const size_t colon = text.find(": ");
    ASSERT_NE(colon, std::string::npos) << text;
    const std::string cause = text.substr(colon + 2);
    EXPECT_GE(std::count_if(cause.begin(), cause.end(), [](unsigned char ch) { return std::isalpha(ch) != 0; }), 8)
        << text;
  }
}

TEST_F(CDriveTest, AMissingLibraryTakesTheErrorPath) {
  // A library path that cannot load makes the Quick test fail with 53 before any status or call.
  hvx::NativeLibrary::overridePath("HalvexDRV", "/nonexistent/libHalvexDRV.so");
  EXPECT_FALSE(tester->Test(TEST_DRV_QUICK));
  EXPECT_EQ(events->lines(), (Lines{Completion("Quick Test on Drive C", TESTRES_ERROR),
                                    Status("Quick Test on Drive C", "",
                                           "[CDrive.Test] Error Code 53: File not found: HalvexDRV", -1)}));
}

// ---------------------------------------------------------------- pause and abort

TEST_F(CDriveTest, PauseHoldsTheTestBetweenCallsUntilResumed) {
  space->bytes[2] = 1024 * kKB;
  onStep = [this](int step) {
    // The pause arrives during the second call and holds the test before the third step.
    if (step == 2) tester->PauseTest();
  };
  int waits = 0;
  // Each wait logs "wait"; the third one resumes, so exactly three waits fall between the second
  // and third steps.
  pump.onWait([&](int32_t) {
    events->add("wait");
    if (++waits == 3) tester->ResumeTest();
  });
  const std::string name = "Sequential Read Write on Drive C";
  EXPECT_TRUE(tester->Test(TEST_DRV_SEQUENTIAL_READ));

  Lines want{Status(name, "", "", 0)};
  PassedReadWriteStep(want, name, "64 Kb", "seq 2 65536", 0, 25);
  PassedReadWriteStep(want, name, "128 Kb", "seq 2 131072", 25, 50);
  want.insert(want.end(), {"wait", "wait", "wait"});
  PassedReadWriteStep(want, name, "256 Kb", "seq 2 262144", 50, 75);
  PassedReadWriteStep(want, name, "512 Kb", "seq 2 524288", 75, 100);
  want.push_back(Status(name, "", "", 100));
  want.push_back(Completion(name, TESTRES_OK));
  EXPECT_EQ(events->lines(), want);
}

TEST_F(CDriveTest, AbortTakesEffectAfterTheRunningCall) {
  Drv().tracks = 8;
  onStep = [this](int step) {
    if (step == 2) tester->AbortTest();  // arrives while the library works
  };
  const std::string name = "Linear Seek on Drive C";
  EXPECT_TRUE(tester->Test(TEST_DRV_SEQUENTIAL_SEEK));
  // The running call (seek 2 1) completes; the next track is never sought, and the test jumps to
  // 100 with an ABORTED completion.
  EXPECT_EQ(events->lines(),
            (Lines{Status(name, "", "", 0), Status(name, "Track: 0", "", 0), "call seek 2 0",
                   Status(name, "Track: 1", "", 12), "call seek 2 1", Status(name, "", "", 100),
                   Completion(name, TESTRES_ABORTED)}));

  // The flag stays: the next test on the same tester makes its first step and ends aborted.
  events->clear();
  // Test still returns true when it ends aborted.
  EXPECT_TRUE(tester->Test(TEST_DRV_QUICK));
  EXPECT_EQ(events->lines(), (Lines{Status("Quick Test on Drive C", "", "", 0),
                                    Status("Quick Test on Drive C", "Track: 0", "", 0), "call seek 2 0",
                                    Status("Quick Test on Drive C", "", "", 100),
                                    Completion("Quick Test on Drive C", TESTRES_ABORTED)}));
}

TEST_F(CDriveTest, AbortWhilePausedEndsTheWaitAtTheNextPump) {
  space->bytes[2] = 1024 * kKB;
  onStep = [this](int step) {
    // The pause arrives during the first call.
    if (step == 1) tester->PauseTest();
  };
  pump.onWait([&](int32_t) {
    events->add("wait");
    // Aborting inside the first wait ends the pause there: no further step runs and the test
    // closes as ABORTED.
    tester->AbortTest();
  });
  tester->CreateLog(true);
  const std::string name = "Sequential Read Write on Drive C";
  EXPECT_TRUE(tester->Test(TEST_DRV_SEQUENTIAL_READ));
  Lines want{Status(name, "", "", 0)};
  PassedReadWriteStep(want, name, "64 Kb", "seq 2 65536", 0, 25);
  want.insert(want.end(), {"wait", Status(name, "", "", 100), Completion(name, TESTRES_ABORTED)});
  EXPECT_EQ(events->lines(), want);
}

// ---------------------------------------------------------------- single steps

TEST_F(CDriveTest, SingleStepsMakeOneCallOnTheDriveGiven) {
  struct Case {
    const char* what;
    std::function<bool(CDrive&)> run;
    std::string name, parameters, call, failure;
  };
  const Case cases[] = {
      {"sequential", [](CDrive& d) { return d.TestSeqRead(3, 1000); }, "Sequential Read Write",
       "File size: 1000 bytes", "seq 3 1000", "Sequential Read Write error. Testing file size: 1000 bytes"},
      {"random", [](CDrive& d) { return d.TestRandRead(3, 64000, 1); }, "Random Read Write", "File size: 64000 bytes",
       "rand 3 64000 1", "Random Read Write error. Testing file size: 64000 bytes"},
      {"seek", [](CDrive& d) { return d.TestSeek(4, 99); }, "Seek track", "Track No: 99", "seek 4 99",
       "Seek track error. Testing Track: 99"},
  };
  tester->AbortTest();  // single steps poll nothing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool fails : {false, true}) {
      Drv().reset();
      // Only logs each call; the single-step cases need no onStep hook.
      Drv().onStep = [this](int) { events->add("call " + Drv().calls.back()); };
      // A failAtStep of 0 lets every call pass; 1 fails the only call.
      Drv().failAtStep = fails ? 1 : 0;
      events->clear();
      EXPECT_EQ(c.run(*tester), !fails);
      // Every single step opens with a status at 0, a status naming its parameters, and then its
      // one library call.
      Lines want{Status(c.name, "", "", 0), Status(c.name, c.parameters, "", 0), "call " + c.call};
      if (fails) {
        want.insert(want.end(), {Status(c.name, "", c.failure, -1), Completion(c.name, TESTRES_ERROR),
                                 Status(c.name, "",
                                        "[CDrive.Test] Error Code 0: " + c.failure +
                                            ". Data read back differs at byte 4096",
                                        -1)});
      } else {
        want.insert(want.end(), {Status(c.name, "", "", 100), Completion(c.name, TESTRES_OK)});
      }
      EXPECT_EQ(events->lines(), want);
      // The library's reason is fetched only after a failure.
      const std::vector<std::string> calls =
          fails ? std::vector<std::string>{c.call, "lasterror"} : std::vector<std::string>{c.call};
      EXPECT_EQ(Drv().calls, calls);
    }
  }
  // The single steps never pump messages, which is why the abort set before the loop has no effect
  // on them.
  EXPECT_EQ(pump.pumpCount(), 0);
}

TEST_F(CDriveTest, SingleStepsLetRunTimeErrorsThrough) {
  hvx::NativeLibrary::overridePath("HalvexDRV", "/nonexistent/libHalvexDRV.so");
  try {
    // With the library path made unloadable, TestSeek throws the runtime error instead of
    // returning false.
    tester->TestSeek(2, 0);
    FAIL() << "no error";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), hvx::kErrFileNotFound);
  }
  // Both opening statuses are logged before the library load fails; no completion follows.
  EXPECT_EQ(events->lines(), (Lines{Status("Seek track", "", "", 0), Status("Seek track", "Track No: 0", "", 0)}));
}

// ---------------------------------------------------------------- GetInfo

TEST_F(CDriveTest, GetInfoAsksTheHardwareDescriptionAndRecordsWhyItFailed) {
  // Before any failure the record has an empty source, code 0 and no text.
  EXPECT_EQ(tester->GetEntireErrorDescription(), "[CDrive.] Error Code 0: ");
  hvx::NativeLibrary::overridePath("HalvexDisc", "/nonexistent/libHalvexDisc.so");
  // GetInfo uses the "HalvexDisc" library; an unloadable path gives 53, with the source recorded
  // as "CDrive.CDrive.GetInfo".
  EXPECT_FALSE(tester->GetInfo());
  EXPECT_EQ(tester->GetEntireErrorDescription(),
            "[CDrive.CDrive.GetInfo] Error Code 53: File not found: HalvexDisc");

  // The real library describes this machine's disks (read only); a success clears the record.
  hvx::NativeLibrary::clearOverrides();
  EXPECT_TRUE(tester->GetInfo());
  EXPECT_EQ(tester->GetEntireErrorDescription(), "[CDrive.] Error Code 0: ");
  // GetInfo writes nothing to the event log, whether it fails or succeeds.
  EXPECT_TRUE(events->lines().empty());
}

}  // namespace
}  // namespace hvxtest
