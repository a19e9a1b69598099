// The real memory tester through the engine: pass, bad memory, pause, abort and a refused
// allocation as the engine's client sees them, with the real HalvexMem on a table of a few
// megabytes (or the scripted one where bad memory must be injected); and the sizes read by
// the real HalvexDisc from this machine.
#include "testlib/engine/test_main.h"
#include "tests/testlib/memory/memory_fixture.h"

namespace hvxtest::memfakes {
namespace {

using Lines = std::vector<std::string>;

class ClientLines : public ITestMainEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    Add("status(\"" + Name + "\", \"" + Parameters + "\", \"" + Log + "\", " + std::to_string(Percent) + ")");
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    Add("completion(\"" + Name + "\", " + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { Add("comment(\"" + Name + "\")"); }
  void TestsOverallProgress(int32_t lngValue) override { Add("overall(" + std::to_string(lngValue) + ")"); }

  Lines lines;
  Lines Starting(const std::string& prefix) const {
    Lines out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

 private:
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// 8,192,000 bytes free: 8000 KB, so 50 % is 64 blocks of 64000 bytes (about 4 MB).
const std::string kSmallMachine = MemoryXml("8192000");

class MemoryThroughEngine : public MemoryTest {
 protected:
  MemoryThroughEngine() {
    InstallMemoryTester(factory);
    Describe(kSmallMachine);
    engine = CTestMain::Create(EngineServices{&factory, nullptr, nullptr, nullptr, nullptr});
    engine->EventSink(&client);
  }
  // The real HalvexMem, found beside libHVXTest.so.
  static void UseRealHalvexMem() {
    hvx::NativeLibrary::clearOverrides();
    hvx::NativeLibrary::overridePath("HalvexDisc", FAKE_HALVEX_DISC_PATH);
  }
  std::vector<int> Results() const {
    std::vector<int> out;
    for (int32_t i = 1; i <= engine->Tests()->Count(); ++i) out.push_back(engine->Tests()->ItemByIdx(i)->result());
    return out;
  }

  TesterFactory factory;
  ClientLines client;
  std::shared_ptr<CTestMain> engine;
};

TEST_F(MemoryThroughEngine, EveryPatternAndTheManualTestPassOnGoodMemory) {
  UseRealHalvexMem();
  engine->AddMemoryTest(0, 0xFF, 50);
  engine->AddMemoryManualTest(50, 0x5A, 8);
  engine->ExecuteTests();
  EXPECT_EQ(Results(), (std::vector<int>{TESTRES_OK, TESTRES_OK}));
  // The reservation, then what it gave, before the first pattern.
  EXPECT_EQ(client.lines.at(0), R"x(status("Memory test - reserving memory", "0 MB of 3 MB reserved", "", 0))x");
  EXPECT_EQ(client.lines.at(1), R"x(status("Memory test - reserving memory", "3 MB of 3 MB reserved", "", 100))x");
  EXPECT_EQ(client.lines.at(2), R"x(status("", "", "Allocated memory: 4 MB (64 blocks of 64000 bytes)", 0))x");
  EXPECT_EQ(client.Starting("completion("),
            (Lines{R"(completion("Memory test - Main data patterns", 3))", R"(completion("Memory test - Walking ones", 3))",
                   R"(completion("Memory test - Walking zeros", 3))", R"(completion("Memory test - Moving inversion", 3))",
                   R"(completion("Memory test - Flood 0", 3))", R"(completion("Memory test - Flood 1", 3))",
                   R"(completion("Memory test - Checkerboard", 3))",
                   R"(completion("Memory test - Inverted Checkerboard", 3))", R"(completion("Testing value", 3))"}));
  EXPECT_EQ(client.Starting("overall("), Lines(8, "overall(50)"));
  EXPECT_TRUE(client.Starting("comment(").empty());
  EXPECT_TRUE(ui.messageBoxes().empty());
  // The engine relays the value runs' openings and progress in steps of at least 20.
  EXPECT_FALSE(client.Starting(R"(status("Memory test - Walking ones", "Testing value: 1", "", 0))").empty());
  EXPECT_FALSE(client.Starting(R"(status("", "Testing value: 90", "", 0))").empty());
}

TEST_F(MemoryThroughEngine, BadMemoryReachesTheClientAndFailsTheTest) {
  mem.grant = 64;
  mem.badBlocks[5] = {{0x7FFF12345678ull}};
  mem.badValues = {0xAA};
  engine->AddMemoryTest(0, TEST_MEMORY_CHECKBOARD, 50);
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
  engine->ExecuteTests();
  EXPECT_EQ(Results(), (std::vector<int>{TESTRES_ERROR, TESTRES_OK}));
  EXPECT_EQ(client.Starting("comment("), (Lines{R"(comment("Memory error - Error at:  0x7FFF12345678"))",
                                                R"(comment("Memory error - memory allocation failed "))"}));
  EXPECT_EQ(client.Starting(R"(status("Memory test - Checkerboard", "", ")"),
            (Lines{R"(status("Memory test - Checkerboard", "", "", 0))",
                   R"(status("Memory test - Checkerboard", "", "Error at:  0x7FFF12345678", -1))",
                   R"(status("Memory test - Checkerboard", "", "[CMemory.TestAllocatedMemWithValue] Error Code 0: The memory did not hold the value 170: 1 byte(s) read back wrong", -1))",
                   R"(status("Memory test - Checkerboard", "", "Total Errors:  1", -1))"}));
  EXPECT_EQ(mem.allocCalls, std::vector<int32_t>{64});
  EXPECT_EQ(mem.freeCalls, std::vector<int32_t>{64});
}

// The client pauses from inside the run and resumes later; the run waits in the event loop.
TEST_F(MemoryThroughEngine, PauseAndResumeThroughTheEngine) {
  UseRealHalvexMem();
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  pump.at(3, [this] { engine->PauseTests(); });
  pump.at(8, [this] { engine->ResumeTests(); });
  engine->ExecuteTests();
  EXPECT_EQ(Results(), std::vector<int>{TESTRES_OK});
  EXPECT_FALSE(pump.waits().empty());
  EXPECT_EQ(client.Starting("completion("), Lines{R"(completion("Memory test - Flood 0", 3))"});
}

// Abort during the first test: it ends as aborted after its values touched block 0 once more
// each, and the test after it is not run.
TEST_F(MemoryThroughEngine, AbortThroughTheEngine) {
  Describe(MemoryXml("40960000"));  // 50 % is 320 blocks; the scripted HalvexMem gives 300
  mem.grant = 300;
  engine->AddMemoryTest(0, TEST_MEMORY_WALKINGONE, 50);
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  pump.at(6, [this] { engine->AbortTests(); });
  engine->ExecuteTests();
  EXPECT_EQ(Results(), (std::vector<int>{TESTRES_ABORTED, TESTRES_ABORTED}));
  EXPECT_EQ(mem.tested.size(), 101u + 7u);
  EXPECT_EQ(client.Starting("completion("), (Lines{R"(completion("Memory test - Walking ones", 5))",
                                                   R"(completion("Memory Test - Flood 0", 5))"}));
}

// Abort while the memory is still being reserved: the test ends as aborted, not as an error,
// with no message box, and what was reserved goes back.
TEST_F(MemoryThroughEngine, AbortWhileReservingIsNoError) {
  mem.stepBlocks = 10;
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD1, 50);
  pump.at(4, [this] { engine->AbortTests(); });
  engine->ExecuteTests();
  EXPECT_EQ(Results(), (std::vector<int>{TESTRES_ABORTED, TESTRES_ABORTED}));
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_TRUE(mem.tested.empty());
  ASSERT_EQ(mem.freeCalls.size(), 1u);
  EXPECT_LT(mem.freeCalls[0], 64);
  EXPECT_TRUE(client.Starting("comment(").empty());
}

TEST_F(MemoryThroughEngine, RefusedAllocationIsShownWithHalvexMemsError) {
  UseRealHalvexMem();
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 0);
  engine->ExecuteTests();
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "[CMemory.HVXMemAlloc] Error Code 536870914: Wrong parameter");
  EXPECT_TRUE(client.Starting(R"(status("", "", "Allocated)").empty());
  EXPECT_EQ(client.Starting("comment("), Lines{R"(comment("Wrong parameter"))"});
  EXPECT_EQ(Results(), std::vector<int>{TESTRES_ERROR});
}

TEST_F(MemoryThroughEngine, UnreadableMemorySizesAreShown) {
  FailDescription(6, "Cannot read the memory counters");
  engine->AddMemoryTest(0, TEST_MEMORY_FLOOD0, 50);
  engine->ExecuteTests();
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "[CMemory.HXHW_GetXMLDescription] Error Code 6: Cannot read the memory counters");
  EXPECT_TRUE(mem.allocCalls.empty());
}

TEST(MemoryTesterInstallation, TheLibraryInstallsCMemoryInTheProcessWideFactory) {
  auto tester = TesterFactory::instance().CreateMemory();
  ASSERT_NE(tester, nullptr);
  EXPECT_NE(dynamic_cast<CMemory*>(tester.get()), nullptr);
}

// The live machine, read only: the real HalvexDisc's description gives sizes that hold anywhere.
TEST(MemoryOfThisMachine, SizesComeFromTheRealHardwareDescription) {
  hvx::NativeLibrary::clearOverrides();
  CMemory memory;
  ASSERT_TRUE(memory.GetInfo()) << memory.GetEntireErrorDescription();
  EXPECT_GT(memory.TotalPhysicalMemory(), 0);
  EXPECT_GT(memory.FreePhysicalMemory(), 0);
  EXPECT_LE(memory.FreePhysicalMemory(), memory.TotalPhysicalMemory());
  EXPECT_LE(memory.FreePageFile(), memory.TotalPageFile());
}

}  // namespace
}  // namespace hvxtest::memfakes
