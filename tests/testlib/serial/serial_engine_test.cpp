// The real serial tester, installed by the library, driven by the engine over the loopback
// plug: what the client sees when every rate passes, when the plug stays silent, for a port
// that is not there, and when the run is aborted between rates.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/fakes/recording_ui.h"
#include "platform/fakes/scripted_message_pump.h"
#include "runtime/clock.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/serial/cserial.h"
#include "tests/support/event_log.h"
#include "tests/testlib/serial/plug_environment.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::Overall;
using hvx::testsupport::PtyPlug;
using hvx::testsupport::Status;
using testing::Plug;

// The system's clock, counting how often the steady time is read: the tester reads it twice
// per rate it tries.
class CountingClock : public hvx::IClock {
 public:
  hvx::DateTime now() const override { return {2024, 3, 7, 14, 5, 9}; }
  std::chrono::steady_clock::time_point steadyNow() const override {
    ++readings;
    return std::chrono::steady_clock::now();
  }
  mutable int readings = 0;
};

class SerialEngineTest : public ::testing::Test {
 public:
  SerialEngineTest() : pumpScope_(pump), uiScope_(ui) {
    Plug().mode(PtyPlug::Mode::kEcho);
    hvx::setClock(&clock);
    TesterFactory::instance().reset();
    InstallSerialTester(TesterFactory::instance());
    engine = CTestMain::Create();
    engine->EventSink(events.get());
  }
  void SetUp() override {
    if (!testing::Tree().available()) GTEST_SKIP() << "the plug cannot be shown in the system tree: " << testing::Tree().reason();
  }
  ~SerialEngineTest() override {
    hvx::setClock(nullptr);
    TesterFactory::instance().reset();
    Plug().mode(PtyPlug::Mode::kEcho);
  }

  int RatesTried() const { return clock.readings / 2; }

  hvx::platform::fakes::ScriptedMessagePump pump;
  hvx::platform::fakes::RecordingUi ui;
  CountingClock clock;
  std::shared_ptr<hvx::testsupport::EventLog> events = std::make_shared<hvx::testsupport::EventLog>();
  std::shared_ptr<CTestMain> engine;

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
  hvx::platform::fakes::ScopedUi uiScope_;
};

// The client sees the start (20), the close (100) and the verdict; the rates' own statuses
// carry no rise of progress and are not relayed.
Lines ClientEvents(const std::string& run, const Lines& beforeClose, EnumTestResult outcome) {
  Lines lines{Status(run, "", "", 20)};
  lines.insert(lines.end(), beforeClose.begin(), beforeClose.end());
  lines.insert(lines.end(), {Status("Serial Port", "", "", 100), Completion(run, outcome), Overall(100)});
  return lines;
}

TEST_F(SerialEngineTest, AllFourteenRatesPass) {
  engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
  engine->ExecuteTests();
  EXPECT_EQ(events->lines(), ClientEvents("Serial Port COM1 - External Loopback", {}, TESTRES_OK));
  EXPECT_EQ(RatesTried(), 14);
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST_F(SerialEngineTest, ASilentPlugTimesOutAtTheFirstRate) {
  Plug().mode(PtyPlug::Mode::kSilent);
  engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
  engine->Tests()->ItemByIdx(1)->Parameters()->ItemByKey("TIMEOUT")->Value(Variant(int16_t{1}));
  engine->ExecuteTests();
  const std::string run = "Serial Port COM1 - External Loopback";
  // The library's reason first, then the tester's own verdict on the time taken.
  EXPECT_EQ(events->lines(),
            ClientEvents(run,
                         {Comment(run + ": Timed out on COM1 at 110 baud: 0 of 16 bytes came back within 1000 ms (is "
                                        "the loopback plug fitted?)"),
                          Comment(run + ": Timeout error")},
                         TESTRES_ERROR));
  EXPECT_EQ(RatesTried(), 1);
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
}

// Refused before its first rate: the reason reaches the test window once (the error status
// is always relayed) and the session log once (the comment), and no other rate is tried.
TEST_F(SerialEngineTest, APortThatIsNotThereFailsOnceWithItsReason) {
  engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 7);
  engine->ExecuteTests();
  const std::string run = "Serial Port COM7 - External Loopback";
  const std::string reason = run + ": There is no serial port COM7 on this computer";
  EXPECT_EQ(events->lines(), ClientEvents(run, {Status(run, "", reason, -1), Comment(reason)}, TESTRES_ERROR));
  EXPECT_EQ(clock.readings, 1);  // the first rate was begun, and no other
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ERROR);
}

TEST_F(SerialEngineTest, AbortBetweenRatesEndsTheRun) {
  engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
  engine->AddSerialTest(TEST_SERIAL_EXTERNALLOOP, 1);
  // The click lands in the pump that follows the second rate's status.
  bool armed = false;
  pump.onEveryPump([&] {
    if (armed || events->lines().empty()) return;
    armed = true;
    pump.at(pump.pumpCount() + 4, [this] {
      events->add("abort");
      engine->AbortTests();
    });
  });
  engine->ExecuteTests();
  const std::string run = "Serial Port COM1 - External Loopback";
  EXPECT_EQ(events->lines(), (Lines{Status(run, "", "", 20), "abort", Status("Serial Port", "", "", 100),
                                    Completion(run, TESTRES_ABORTED), Overall(50),
                                    Completion("Serial Port - External Loopback", TESTRES_ABORTED)}));
  EXPECT_EQ(RatesTried(), 2);
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ABORTED);
}

}  // namespace
}  // namespace hvxtest
