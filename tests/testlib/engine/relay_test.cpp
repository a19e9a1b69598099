// How the engine relays its testers' status events to the client.
#include <gtest/gtest.h>

#include "tests/testlib/engine/engine_fixture.h"

namespace hvxtest::fakes {
namespace {

// The tester kind that raises the scripted statuses.
enum class Source { Drive, Processor, Memory, Sound };

struct RelayCase {
  const char* label;
  Source source;
  std::vector<int32_t> reported;  // what the tester raises, in order
  std::vector<int32_t> relayed;   // what the client receives
};

// Each case queues one test of the chosen kind, and its tester raises the scripted percents. The
// client must receive only the ones the relay rules let through.
class RelayTable : public EngineTest, public ::testing::WithParamInterface<RelayCase> {
 protected:
  // The test's tester raises the scripted percents under the name "T" from its test method.
  void RaiseFrom(Source source, const std::vector<int32_t>& percents) {
    // percents is copied into the lambda, so it is still held when the script runs during
    // ExecuteTests.
    auto raise = [percents](auto& tester) {
      for (int32_t p : percents) tester.Status("T", "", "", p);
    };
    switch (source) {
      case Source::Drive:
        engine->AddHDDTest(0, TEST_DRV_SEQUENTIAL_READ, 2, 50, 10, 64, 100);
        // Each script raises only inside the call that does the work, picked by its journalled
        // text. That is Test(1) for a sequential-read drive test, any Test( call for the
        // processor, Flood1Test for memory and TestSoundFile( for sound.
        driveScript = [raise](const std::string& call, FakeTester<IDrive>& t) {
          if (call == "CDrive.Test(1)") raise(t);
        };
        break;
      case Source::Processor:
        engine->AddCPUTest(0, TEST_CPU_FLOATOPS, 10, 1, {1});
        cpuScript = [raise](const std::string& call, FakeTester<IProcessor>& t) {
          if (call.rfind("CProcessor.Test(", 0) == 0) raise(t);
        };
        break;
      case Source::Memory:
        engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
        memoryScript = [raise](const std::string& call, FakeTester<IMemory>& t) {
          if (call == "CMemory.Flood1Test()") raise(t);
        };
        break;
      case Source::Sound:
        engine->AddSoundTest(TEST_SND_WAVRIGHT, 5);
        soundScript = [raise](const std::string& call, FakeTester<ISoundCard>& t) {
          if (call.rfind("CSoundCard.TestSoundFile(", 0) == 0) raise(t);
        };
        break;
    }
  }

  // Parses the number after the fixed prefix. stoi stops at the closing parenthesis, so -1 comes
  // back as -1.
  std::vector<int32_t> RelayedPercentsOf(const std::string& name) const {
    std::vector<int32_t> out;
    const std::string prefix = "status(\"" + name + "\", \"\", \"\", ";
    for (const auto& line : journal.starting(prefix)) out.push_back(std::stoi(line.substr(prefix.size())));
    return out;
  }
};

// During a run, a status is relayed only when it rises at least 20 above the last relayed percent,
// apart from the exceptions the rows list.
TEST_P(RelayTable, ClientReceivesOnlyWhatTheRulesLetThrough) {
  RaiseFrom(GetParam().source, GetParam().reported);
  EXPECT_FALSE(engine->ExecuteTests());
  EXPECT_EQ(RelayedPercentsOf("T"), GetParam().relayed);
}

// Trace for DriveRisesBy20: the opening 0 is dropped, 10 is only 10 above 0, 25 is 25 above, 30 is
// 5 above 25, 50 is 25 above, and 100 closes. Memory always relays 0 and restarts from it, so a 10
// after a 0 is dropped. A sound start of 1000 is relayed and followed by a 0, and an end of 1100
// by a 100. In the full playback, 10 is dropped after that 0, 20 and 50 pass, and 60 is only 10
// above 50.
INSTANTIATE_TEST_SUITE_P(
    Engine, RelayTable,
    ::testing::Values(
        RelayCase{"DriveRisesBy20", Source::Drive, {0, 10, 25, 30, 50, 100}, {25, 50, 100}},
        RelayCase{"SteadyRise", Source::Drive, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {20, 40, 60, 80, 100}},
        RelayCase{"OpeningZeroDropped", Source::Processor, {0}, {}},
        // The closing 100 reaches the client once, even after a smaller rise: it carries the
        // final figures (a copy's whole byte count).
        RelayCase{"ClosingAfterSmallRise", Source::Drive, {44, 87, 99, 100}, {44, 87, 100}},
        RelayCase{"ClosingOnlyOnce", Source::Processor, {90, 100, 100}, {90, 100}},
        // A tester's error text always reaches the client and leaves the last relayed
        // percent as it was.
        RelayCase{"ErrorTextAlwaysRelayed", Source::Drive, {-1}, {-1}},
        RelayCase{"ErrorTextKeepsLastPercent", Source::Processor, {40, -1, 50, 60}, {40, -1, 60}},
        RelayCase{"MemoryZeroAlwaysRelayed", Source::Memory, {0}, {0}},
        RelayCase{"MemoryZeroAfterRise", Source::Memory, {0, 10, 20, 0, 10}, {0, 20, 0}},
        RelayCase{"SoundStartBecomesZero", Source::Sound, {1000}, {1000, 0}},
        RelayCase{"SoundEndBecomesHundred", Source::Sound, {80, 1100}, {80, 1100, 100}},
        RelayCase{"SoundFullPlayback", Source::Sound, {1000, 10, 20, 50, 60, 1100}, {1000, 0, 20, 50, 1100, 100}}),
    [](const auto& info) { return std::string(info.param.label); });

// A completion sets the last relayed percent back to 0, so B's 20 passes. Measured from A's 90, it
// would be dropped.
TEST_F(EngineTest, CompletionResetsTheLastRelayedPercent) {
  engine->AddHDDTest(0, TEST_DRV_SEQUENTIAL_READ | TEST_DRV_RANDOM_READ, 2, 50, 10, 64, 100);
  driveScript = [](const std::string& call, FakeTester<IDrive>& t) {
    if (call == "CDrive.Test(1)") {
      t.Status("A", "", "", 90);
      t.Complete("A", TESTRES_OK);
    }
    if (call == "CDrive.Test(2)") t.Status("B", "", "", 20);  // 20 above the reset 0
  };
  engine->ExecuteTests();
  EXPECT_EQ(journal.starting("status("),
            (std::vector<std::string>{R"(status("A", "", "", 90))", R"(status("B", "", "", 20))"}));
}

// Completion code 6 stands beside TESTRES_TIMEOUT, which becomes the stored result. The comment is
// relayed unchanged.
TEST_F(EngineTest, CommentsAndCompletionsAreRelayedAndTheVerdictStored) {
  engine->AddMonitorTest(0, TEST_MON_COLORRED, 100);
  monitorScript = [](const std::string& call, FakeTester<IMonitor>& t) {
    if (call.rfind("CMonitor.TestMemory(", 0) != 0) return;
    t.Comment("a line");
    t.Complete("Monitor Test - Red Color", TESTRES_TIMEOUT);
  };
  engine->ExecuteTests();
  EXPECT_EQ(Events(), (std::vector<std::string>{R"(comment("a line"))", R"(completion("Monitor Test - Red Color", 6))",
                                                "overall(100)"}));
  EXPECT_EQ(Queued(1)->result(), TESTRES_TIMEOUT);
}

// The 5 set before the run is replaced by 20 when the run starts, as the first handler call shows.
// The handler then sets 5, so 25 and 30, each 5 above the last, are both relayed, for three
// statuses in all.
TEST_F(EngineTest, MessageSendPercentIsTwentyDuringARunAndFollowsAHandler) {
  engine->MessageSendPercent(Variant(int32_t{5}));
  engine->AddHDDTest(0, TEST_DRV_QUICK, 2, 1, 1, 1, 1);
  driveScript = [](const std::string& call, FakeTester<IDrive>& t) {
    if (call != "CDrive.Test(32)") return;
    for (int32_t p : {20, 25, 30}) t.Status("T", "", "", p);
  };
  std::vector<int32_t> seenSteps;
  client.onEvent = [&](const std::string& event) {
    if (event.rfind("status(", 0) != 0) return;
    seenSteps.push_back(engine->MessageSendPercent().toLong());
    engine->MessageSendPercent(Variant(int32_t{5}));  // from the next status event on
  };
  engine->ExecuteTests();
  EXPECT_EQ(seenSteps, (std::vector<int32_t>{20, 5, 5}));
  EXPECT_EQ(journal.starting("status(").size(), 3u);
}

// Create() with no services is enough here. Halves go to the even neighbour, so 12.5 becomes 12
// and 37.5 becomes 38, and text that is no number raises kErrTypeMismatch.
TEST(EngineMessageSendPercent, ConvertsLikeAnAutomationLong) {
  auto engine = CTestMain::Create();
  EXPECT_EQ(engine->MessageSendPercent().toLong(), 0);
  engine->MessageSendPercent(Variant(12.5));
  EXPECT_EQ(engine->MessageSendPercent().toLong(), 12);
  engine->MessageSendPercent(Variant(std::string("37.5")));
  EXPECT_EQ(engine->MessageSendPercent().toLong(), 38);
  try {
    engine->MessageSendPercent(Variant(std::string("fast")));
    FAIL() << "text that is no number was accepted";
  } catch (const hvx::RuntimeError& e) {
    EXPECT_EQ(e.number(), hvx::kErrTypeMismatch);
  }
}

}  // namespace
}  // namespace hvxtest::fakes
