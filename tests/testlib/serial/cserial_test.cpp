// The serial-port tester with the real loopback library on COM1, a pseudo-terminal plug: its
// exact events when every rate passes, when a rate is corrupted, when the plug stays silent,
// for a port that is not there, for the edge cases of its arguments, and with pause and abort
// arriving through the message pump between rates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "runtime/clock.h"
#include "runtime/native_binding.h"
#include "testlib/testers/serial/cserial.h"
#include "tests/support/event_log.h"
#include "tests/testlib/serial/plug_environment.h"

namespace hvxtest {
namespace {

using hvx::testsupport::Comment;
using hvx::testsupport::Completion;
using hvx::testsupport::Lines;
using hvx::testsupport::PtyPlug;
using hvx::testsupport::Status;
using testing::Plug;

const std::string kRun = "Serial Port COM1 - External Loopback";
const std::vector<int32_t> kAllRates{110,   300,   600,   1200,  2400,  4800,  9600,
                                     14400, 19200, 28800, 38400, 56000, 57600, 115200};

// Events that also act: a test can react to a status the way a user's click lands in the
// next message pump.
class ReactingLog : public hvx::testsupport::EventLog {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    EventLog::TestStatusInformation(Name, Parameters, Log, Percent);
    if (onStatus) onStatus(Parameters);
  }
  std::function<void(const std::string& parameters)> onStatus;
};

// The status of the start, one per rate tried (with the reason of a failed rate right after
// it), the close.
Lines RunEvents(const std::string& run, const std::vector<int32_t>& rates, const Lines& beforeClose,
                EnumTestResult outcome, const std::map<int32_t, std::string>& failures = {}) {
  Lines lines{Status(run, "", "", 20)};
  for (int32_t rate : rates) {
    lines.push_back(Status(run, "Testing frequency: " + std::to_string(rate), "", 20));
    if (auto failure = failures.find(rate); failure != failures.end()) lines.push_back(Comment(run + ": " + failure->second));
  }
  lines.insert(lines.end(), beforeClose.begin(), beforeClose.end());
  lines.push_back(Status("Serial Port", "", "", 100));
  lines.push_back(Completion(run, outcome));
  return lines;
}

class CSerialTest : public ::testing::Test {
 public:
  CSerialTest() : pumpScope_(pump) {
    Plug().mode(PtyPlug::Mode::kEcho);
    tester->setEventSink(events);
    tester->PortName("COM1");
  }
  void SetUp() override {
    if (!testing::Tree().available()) GTEST_SKIP() << "the plug cannot be shown in the system tree: " << testing::Tree().reason();
  }
  ~CSerialTest() override {
    Plug().mode(PtyPlug::Mode::kEcho);
    hvx::NativeLibrary::clearOverrides();
  }

  bool Run(std::vector<int32_t> rates, int32_t timeOut = 10, int32_t bufferLen = 16) {
    return tester->ExternalLoopback(rates, static_cast<int32_t>(rates.size()), bufferLen, timeOut);
  }

  hvx::platform::fakes::ScriptedMessagePump pump;
  std::shared_ptr<ReactingLog> events = std::make_shared<ReactingLog>();
  std::shared_ptr<CSerial> tester = std::make_shared<CSerial>();

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
};

TEST_F(CSerialTest, EveryRatePasses) {
  EXPECT_TRUE(Run(kAllRates));
  EXPECT_EQ(events->lines(), RunEvents(kRun, kAllRates, {}, TESTRES_OK));
  EXPECT_EQ(tester->PortName(), "COM1");  // the library is given a copy
  // Once after the start, and three times for each rate.
  EXPECT_EQ(pump.processCount(), 1 + 3 * 14);
}

TEST_F(CSerialTest, ACorruptedRateFailsTheTestAndTheLoopGoesOn) {
  events->onStatus = [](const std::string& parameters) {
    // Only the second rate comes back changed.
    Plug().mode(parameters == "Testing frequency: 19200" ? PtyPlug::Mode::kCorrupt : PtyPlug::Mode::kEcho);
  };
  EXPECT_TRUE(Run({9600, 19200, 115200}));
  Lines lines = events->lines();
  // Which byte came back changed is chance; the reason names the rate, the byte and both values.
  ASSERT_GT(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("comment\\|" + kRun + ": Data received on COM1 at 19200 baud differs from "
                                                    "the data sent at byte [0-9]+ \\(sent 0x[0-9A-F]{2}, received 0x[0-9A-F]{2}\\)")))
      << lines[3];
  lines[3] = Comment(kRun + ": changed");
  EXPECT_EQ(lines, RunEvents(kRun, {9600, 19200, 115200}, {}, TESTRES_ERROR, {{19200, "changed"}}));
}

TEST_F(CSerialTest, ASilentPlugTimesOutAndEndsTheLoop) {
  Plug().mode(PtyPlug::Mode::kSilent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Run({9600, 19200}, /*timeOut=*/1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(events->lines(),
            RunEvents(kRun, {9600}, {Comment(kRun + ": Timeout error")}, TESTRES_ERROR,
                      {{9600, "Timed out on COM1 at 9600 baud: 0 of 16 bytes came back within 1000 ms (is the "
                              "loopback plug fitted?)"}}));
}

// A port the library will not open at all is refused before its first rate: the test ends
// there, and its reason is said once in the test window (the error status) and once in the
// session log (the comment), whatever the number of rates asked for.
TEST_F(CSerialTest, ARefusedPortEndsTheTestOnceWithItsReason) {
  const char* const consoles = std::getenv("HVX_SYSROOT");
  ASSERT_NE(consoles, nullptr);
  const std::string consoleList = std::string(consoles) + "/proc/consoles";
  struct Case {
    const char* port;
    bool consoleOnPlug;  // the plug's device is listed as the system console
    std::string reason;
  };
  const Case cases[] = {
      {"COM7", false, "There is no serial port COM7 on this computer"},
      {"COM1", true, "COM1 is the system console"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    events->clear();
    if (c.consoleOnPlug) {
      std::filesystem::create_directories(std::string(consoles) + "/proc");
      std::ofstream(consoleList) << "ttyUSB0              -W- (EC p a)  188:0\n";
    }
    tester->PortName(c.port);
    const std::string run = std::string("Serial Port ") + c.port + " - External Loopback";
    EXPECT_TRUE(Run(kAllRates));
    std::filesystem::remove(consoleList);
    EXPECT_EQ(events->lines(), (Lines{Status(run, "", "", 20), Status(run, "Testing frequency: 110", "", 20),
                                      Status(run, "", run + ": " + c.reason, -1), Comment(run + ": " + c.reason),
                                      Status("Serial Port", "", "", 100), Completion(run, TESTRES_ERROR)}));
  }
  // The plug answers again once it is no longer the console.
  events->clear();
  tester->PortName("COM1");
  EXPECT_TRUE(Run({9600}));
  EXPECT_EQ(events->lines().back(), Completion(kRun, TESTRES_OK));
}

TEST_F(CSerialTest, EdgesOfTheArguments) {
  const std::string label = "[CSerial.Serial Port - External Loopback] Error Code ";
  struct Case {
    const char* what;
    std::vector<int32_t> rates;
    int32_t frequencyNo, timeOut;
    Lines want;
    bool result;
  };
  const Case cases[] = {
      {"no rate", {110}, 0, 10, RunEvents(kRun, {}, {}, TESTRES_OK), true},
      {"a negative count", {110}, -3, 10, RunEvents(kRun, {}, {}, TESTRES_OK), true},
      {"more rates than the list holds",
       {110, 300},
       3,
       10,
       {Status(kRun, "", "", 20), Status(kRun, "Testing frequency: 110", "", 20),
        Status(kRun, "Testing frequency: 300", "", 20), Completion(kRun, TESTRES_ERROR),
        Status("Serial Port", "", label + "9: Subscript out of range", -1)},
       false},
      {"time-out 0",
       {110, 300},
       2,
       0,
       RunEvents(kRun, {110}, {Comment(kRun + ": Timeout error")}, TESTRES_ERROR, {{110, "Wrong time-out: 0 ms"}}),
       true},
      {"a time-out too long for the library",
       {110},
       1,
       3'000'000,
       {Status(kRun, "", "", 20), Status(kRun, "Testing frequency: 110", "", 20), Completion(kRun, TESTRES_ERROR),
        Status("Serial Port", "", label + "6: Overflow", -1)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events->clear();
    std::vector<int32_t> rates = c.rates;
    EXPECT_EQ(tester->ExternalLoopback(rates, c.frequencyNo, 16, c.timeOut), c.result);
    EXPECT_EQ(events->lines(), c.want);
  }
}

TEST_F(CSerialTest, AMissingLibraryTakesTheErrorPath) {
  hvx::NativeLibrary::overridePath("HalvexSerial", "/nonexistent/libHalvexSerial.so");
  EXPECT_FALSE(Run({110}));
  EXPECT_EQ(events->lines(),
            (Lines{Status(kRun, "", "", 20), Status(kRun, "Testing frequency: 110", "", 20), Completion(kRun, TESTRES_ERROR),
                   Status("Serial Port", "", "[CSerial.Serial Port - External Loopback] Error Code 53: File not found: HalvexSerial",
                          -1)}));
  EXPECT_EQ(tester->GetEntireErrorDescription(),
            "[CSerial.Serial Port - External Loopback] Error Code 53: File not found: HalvexSerial");
}

// A steady clock that moves on by a fixed step at every reading: each rate reads it twice.
class SteppingClock : public hvx::IClock {
 public:
  explicit SteppingClock(std::chrono::milliseconds step) : step_(step) {}
  hvx::DateTime now() const override { return {2024, 3, 7, 14, 5, 9}; }
  std::chrono::steady_clock::time_point steadyNow() const override { return now_ += step_; }

 private:
  std::chrono::milliseconds step_;
  mutable std::chrono::steady_clock::time_point now_{};
};

TEST_F(CSerialTest, ARateThatLastsTheTimeOutCountsAsATimeOutWhateverItsStatus) {
  struct Case {
    std::chrono::milliseconds lasting;
    Lines want;
  };
  const Case cases[] = {
      {std::chrono::milliseconds(4999), RunEvents(kRun, {9600, 19200}, {}, TESTRES_OK)},
      {std::chrono::milliseconds(5000), RunEvents(kRun, {9600}, {Comment(kRun + ": Timeout error")}, TESTRES_ERROR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lasting.count());
    SteppingClock clock(c.lasting);
    hvx::setClock(&clock);
    events->clear();
    EXPECT_TRUE(Run({9600, 19200}, /*timeOut=*/5));
    hvx::setClock(nullptr);
    EXPECT_EQ(events->lines(), c.want);
  }
}

// ---------------------------------------------------------------- pause and abort

TEST_F(CSerialTest, AbortBetweenRatesEndsTheLoopAfterTheRunningRate) {
  events->onStatus = [this](const std::string& parameters) {
    if (parameters == "Testing frequency: 300") pump.post([this] { tester->AbortTest(); });
  };
  EXPECT_TRUE(Run({110, 300, 600}));
  EXPECT_EQ(events->lines(), RunEvents(kRun, {110, 300}, {}, TESTRES_ABORTED));

  // The flag stays: the next run on the same tester tries one rate and ends aborted.
  events->clear();
  events->onStatus = nullptr;
  EXPECT_TRUE(Run({110, 300}));
  EXPECT_EQ(events->lines(), RunEvents(kRun, {110}, {}, TESTRES_ABORTED));
}

TEST_F(CSerialTest, AnAbortOverridesAnEarlierFailure) {
  Plug().mode(PtyPlug::Mode::kCorrupt);
  events->onStatus = [this](const std::string& parameters) {
    if (parameters == "Testing frequency: 110") pump.post([this] { tester->AbortTest(); });
  };
  EXPECT_TRUE(Run({110, 300}));
  Lines lines = events->lines();
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[2].rfind("comment|" + kRun + ": Data received on COM1 at 110 baud differs", 0), 0u) << lines[2];
  lines[2] = Comment(kRun + ": changed");
  EXPECT_EQ(lines, RunEvents(kRun, {110}, {}, TESTRES_ABORTED, {{110, "changed"}}));
}

TEST_F(CSerialTest, PauseHoldsBetweenRatesUntilResumedOrAborted) {
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted while paused" : "resumed");
    auto fresh = std::make_shared<CSerial>();
    fresh->setEventSink(events);
    fresh->PortName("COM1");
    events->clear();
    events->onStatus = [this, fresh](const std::string& parameters) {
      if (parameters == "Testing frequency: 110") pump.post([fresh] { fresh->PauseTest(); });
    };
    int waits = 0;
    pump.onWait([&, fresh](int32_t) {
      events->add("wait");
      if (++waits < 2) return;
      if (abort) fresh->AbortTest();
      else fresh->ResumeTest();
    });
    std::vector<int32_t> rates{110, 300};
    EXPECT_TRUE(fresh->ExternalLoopback(rates, 2, 16, 10));
    Lines want{Status(kRun, "", "", 20), Status(kRun, "Testing frequency: 110", "", 20), "wait", "wait"};
    if (!abort) want.push_back(Status(kRun, "Testing frequency: 300", "", 20));
    want.push_back(Status("Serial Port", "", "", 100));
    want.push_back(Completion(kRun, abort ? TESTRES_ABORTED : TESTRES_OK));
    EXPECT_EQ(events->lines(), want);
    pump.onWait(nullptr);
  }
}

}  // namespace
}  // namespace hvxtest
