// The batch's tests tree and its queue: which nodes the tree has on which machine, and which
// tests a batch queues per pass (drives per letter, adapters per type, the running numbers).
#include <gtest/gtest.h>

#include "desk/testrun/batch/batch_run.h"
#include "desk/testrun/batch/batch_tree.h"
#include "tests/desk_starters/starter_support.h"

namespace hvx::desk {
namespace {

using testing::FakeMachine;
using testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// Gathers the key of every node BatchTreeNodes builds for the machine, in the order the tree gives
// them, so the tests below can check both presence and order.
std::vector<std::string> keysOf(const BatchTreeMachine& machine) {
  std::vector<std::string> keys;
  for (const BatchTreeNode& node : BatchTreeNodes(machine)) keys.push_back(node.key);
  return keys;
}

bool has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// In these cases the first machine field alone decides the 64-bit node, a second field of 1 drops
// the SSSE3 node while 2 and 8 keep it, and a third field of 0 drops both network tests.
TEST(BatchTree, OptionalNodesFollowTheMachine) {
  struct Case {
    BatchTreeMachine machine;
    bool has64, hasSSSE3, hasNetwork;
  };
  for (const Case& c : std::vector<Case>{{{true, 2, 1}, true, true, true},
                                         {{false, 8, 0}, false, true, false},
                                         {{true, 1, 3}, true, false, true}}) {
    const auto keys = keysOf(c.machine);
    EXPECT_EQ(has(keys, "T1_1048576"), c.has64);
    EXPECT_EQ(has(keys, "T1_4194304"), c.hasSSSE3);
    EXPECT_EQ(has(keys, "T12_1") && has(keys, "T12_3"), c.hasNetwork);
    EXPECT_TRUE(has(keys, "T12"));   // the component node is always there
  }
  // Component order and the captions that end in a blank.
  const auto nodes = BatchTreeNodes({true, 2, 1});
  // Components are the children of the root T0; their expected order is not numeric, since T3
  // comes after T5 and T12 sits between T8 and T7.
  std::vector<std::string> components;
  for (const BatchTreeNode& node : nodes)
    if (node.parentKey == "T0") components.push_back(node.key);
  EXPECT_EQ(components, (std::vector<std::string>{"T1", "T2", "T4", "T5", "T3", "T6", "T8", "T12", "T7", "T9", "T10",
                                                  "T11", "T13"}));
  // Answers "?" for a key the tree lacks, so a missing node fails the comparison instead of
  // returning an empty caption.
  auto caption = [&](const std::string& key) {
    for (const BatchTreeNode& node : nodes)
      if (node.key == key) return node.caption;
    return std::string("?");
  };
  EXPECT_EQ(caption("T4_16"), "Funnel Seek");
  // T4_16 and T5_16 differ in caption only by the trailing blank, which must be kept exactly.
  EXPECT_EQ(caption("T5_16"), "Funnel Seek ");
  EXPECT_EQ(caption("T3_2"), "Random Read Write ");
  // For this machine every optional node is present: 1 root + 13 components + 59 tests = 73.
  EXPECT_EQ(nodes.size(), 73u);   // the root, 13 components, 59 tests
}

// Each pass queues the ticked tests again in the same order; the first argument of most calls is a
// running number that carries on across passes, while the network test's first argument is the
// number from its key (T12_2 gives 2).
TEST(BatchQueue, TickedTestsPerPass) {
  FakeMachine machine;   // 3 cores; fixed C: D:, CD E:, floppy A:; eth0, lo, wlan0
  GlobalSettingsRecord globals;
  globals.NetcardReadIn = "/in";
  globals.NetcardWriteOut = "/out";
  struct Case {
    const char* what;
    std::vector<std::string> ticked;
    int32_t passes;
    Calls calls;
  };
  // Drive numbers count from A as 0, so fixed C: and D: give 2 and 3, CD E: gives 4 and floppy A:
  // gives 0. In the sound case Memory takes 0 and Monitor 1, Sound uses 2 without passing it, and
  // the network test takes none, so the second pass starts Memory at 3.
  const std::vector<Case> cases = {
      {"registers and ping, two passes: the loopback adapter gets no test",
       {"T1_1", "T12_1"},
       2,
       {"AddCPUTest(0, 1, 100000, 3, [1 1 1 0])", "AddNETCARDSTest(1, 4, 0, /in, , , /out)",
        "AddNETCARDSTest(1, 4, 2, /in, , , /out)", "AddCPUTest(1, 1, 100000, 3, [1 1 1 0])",
        "AddNETCARDSTest(1, 4, 0, /in, , , /out)", "AddNETCARDSTest(1, 4, 2, /in, , , /out)"}},
      {"drives: one test per letter of the kind",
       {"T4_32", "T5_4", "T3_1"},
       1,
       {"AddHDDTest(0, 32, 2, 50, 10, 64, 100)", "AddHDDTest(1, 32, 3, 50, 10, 64, 100)",
        "AddCDTest(2, 4, 4, 50, 10, 64, 100)", "AddFDDTest(3, 1, 0, 50, 10, 64, 100)"}},
      {"running numbers: the sound test uses one up, the network test none",
       {"T2_1", "T8_1", "T7_1", "T12_2"},
       2,
       {"AddMemoryTest(0, 1, 95)", "AddMonitorTest(1, 1, 1500)", "AddSoundTest(1, 50)",
        "AddNETCARDSTest(2, 4, 0, /in, , , /out)", "AddNETCARDSTest(2, 4, 2, /in, , , /out)", "AddMemoryTest(3, 1, 95)",
        "AddMonitorTest(4, 1, 1500)", "AddSoundTest(1, 50)", "AddNETCARDSTest(2, 4, 0, /in, , , /out)",
        "AddNETCARDSTest(2, 4, 2, /in, , , /out)"}},
      {"fixed codes of serial and USB; keyboard, mouse and video",
       {"T11_1", "T13_1", "T9_1", "T10_4", "T6_2", "T6_9", "T6_4"},
       1,
       {"AddSerialTest(1, 1)", "AddUSBTest(1)", "AddKeyboardTest()", "AddMouseTest(4)", "AddVideoFileTest(2)",
        "AddVideoMemoryTest(6, 4, 16, [16777215 12632256 8421504 8454016 8421376 16384 8454143 16744448 8404992 "
        "4194304 255 4210816 33023 12615935 8388863 0 0], 1500)"}},
      {"root and component nodes queue nothing", {"T0", "T1", "T2"}, 3, {}},
      {"no passes queue nothing", {"T1_1"}, 0, {}},
  };
  // A fresh RecordingBuilder per case keeps one case's calls out of the next case's list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingBuilder builder;
    BatchQueueInput input;
    input.tickedKeys = c.ticked;
    input.passes = c.passes;
    input.cores = machine.cores;
    // Three adapters, matching the fake's eth0, lo and wlan0; the adapter argument is the index in
    // that list, so lo at 1 is skipped.
    input.netCardsNo = 3;
    input.hardware = &machine;
    input.globals = &globals;
    // The returned count must equal the number of calls recorded, zero included.
    EXPECT_EQ(QueueBatchTests(input, builder), static_cast<int32_t>(c.calls.size()));
    EXPECT_EQ(builder.calls, c.calls);
  }
}

// A batch tests the adapters the Network page lists: not the virtual ifb0 and ifb1 that are
// down without an address, whatever their type says; each keeps its place in the full list.
TEST(BatchQueue, NetworkTestsOnlyForTheAdaptersTheNetworkPageLists) {
  // Five adapters, two of them the virtual ifb0 and ifb1 typed as Ethernet; only indices 0 and 4
  // answer as listed, and every question is recorded.
  class VirtualAdapters : public FakeMachine {
   public:
    VirtualAdapters() {
      cardNames = {"eth0", "lo", "ifb0", "ifb1", "wlan0"};
      cardTypes = {kNetCardEthernet, kNetCardLoopback, kNetCardEthernet, kNetCardEthernet, kNetCardOther};
    }
    bool IsNetCardListed(int32_t index) override {
      asked.push_back(index);
      return index == 0 || index == 4;
    }
    std::vector<int32_t> asked;
  } machine;
  RecordingBuilder builder;
  BatchQueueInput input;
  input.tickedKeys = {"T12_1", "T12_3"};
  input.netCardsNo = 5;
  input.hardware = &machine;
  GlobalSettingsRecord globals;
  input.globals = &globals;
  // Two ticked network tests times two listed adapters gives 4; with default globals the path
  // fields stay blank.
  EXPECT_EQ(QueueBatchTests(input, builder), 4);
  EXPECT_EQ(builder.calls, (Calls{"AddNETCARDSTest(1, 4, 0, , , , )", "AddNETCARDSTest(1, 4, 4, , , , )",
                                  "AddNETCARDSTest(3, 4, 0, , , , )", "AddNETCARDSTest(3, 4, 4, , , , )"}));
  // The loopback adapter is left out by its type before the question.
  EXPECT_EQ(machine.asked, (std::vector<int32_t>{0, 2, 3, 4, 0, 2, 3, 4}));
}

// Counts the drive questions: each kind's mask is read once in a run.
class CountingMachine : public FakeMachine {
 public:
  // Counts each drive-mask question by drive type before answering as the fake does.
  int32_t GetDrives(int32_t lType) override {
    ++driveQuestions[lType];
    return FakeMachine::GetDrives(lType);
  }
  std::map<int32_t, int> driveQuestions;
};

TEST(BatchQueue, DriveMasksAreReadOncePerRunAndNoAdapterQueuesNoNetworkTest) {
  CountingMachine machine;
  RecordingBuilder builder;
  BatchQueueInput input;
  input.tickedKeys = {"T4_1", "T4_2", "T12_1"};
  input.passes = 3;
  input.netCardsNo = 0;   // none found when the window loaded
  input.hardware = &machine;
  // Two fixed-drive tests on C: and D: over three passes give 2 × 2 × 3 = 12; with no adapters
  // T12_1 queues nothing.
  EXPECT_EQ(QueueBatchTests(input, builder), 12);
  // Only the fixed-drive mask is asked for, and just once despite three passes and two tests.
  EXPECT_EQ(machine.driveQuestions, (std::map<int32_t, int>{{kDriveFixed, 1}}));
  // Without cores the mask still ends in its 0 entry.
  EXPECT_EQ(BatchCoreMask(0), std::vector<uint8_t>{0});
}

// Empty text means one pass, accepted counts run from 1 to 1000, halves round to even (2.5 gives
// 2, 3.5 gives 4), exponent notation is read, and overflow or non-numbers are rejected.
TEST(BatchQueue, PassesField) {
  struct Case {
    const char* text;
    bool ok;
    int32_t passes;
  };
  for (const Case& c : std::vector<Case>{{"", true, 1},
                                         {"1", true, 1},
                                         {"1000", true, 1000},
                                         {"2.5", true, 2},
                                         {"3.5", true, 4},
                                         {"1e2", true, 100},
                                         {"0", false, 0},
                                         {"-4", false, 0},
                                         {"1001", false, 0},
                                         {"99999999999999999999", false, 0},
                                         {"1e999", false, 0},
                                         {"abc", false, 0}}) {
    SCOPED_TRACE(c.text);
    // Seeded with -7 so a success that never wrote the result would show; after a failure the
    // value is not checked.
    int32_t passes = -7;
    EXPECT_EQ(ParseBatchPasses(c.text, passes), c.ok);
    if (c.ok) EXPECT_EQ(passes, c.passes);
  }
}

}  // namespace
}  // namespace hvx::desk
