// CProcessor through the engine with the fake HalvexCPU: the factory hands it out, and the
// engine's standard and manual processor tests reach it with their results and relayed events.
#include "testlib/engine/test_main.h"
#include "tests/testlib/processor/processor_fixture.h"

namespace hvxtest::processor_tests {
namespace {

// Runs the processor tester through the engine against the fake CPU library, and checks what the
// engine reports and what the fake records. EngineClient writes each engine event into the same
// journal the fake writes to, with a "client." prefix, so both sorts of entries sit in one ordered
// record. The fixture installs the processor tester into its own factory, then builds an engine on
// that factory and the fixture's pump. Each test queues tests, calls ExecuteTests, and then checks
// item results and filtered journal entries.
class EngineClient : public ITestMainEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) override {
    Journal().push_back("client.status(" + Name + "|" + Parameters + "|" + Log + "|" + std::to_string(Percent) + ")");
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    Journal().push_back("client.completion(" + Name + "|" + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { Journal().push_back("client.comment(" + Name + ")"); }
  void TestsOverallProgress(int32_t lngValue) override {
    Journal().push_back("client.overall(" + std::to_string(lngValue) + ")");
  }
};

class ProcessorEngineRun : public ProcessorTest {
 protected:
  // The tester is installed into the fixture's own factory rather than the process-wide instance,
  // so the engine built on it sees only what this fixture registered.
  ProcessorEngineRun() {
    InstallProcessorTester(factory);
    engine = CTestMain::Create(EngineServices{&factory, &pump});
    engine->EventSink(&client);
  }
  TesterFactory factory;
  EngineClient client;
  std::shared_ptr<CTestMain> engine;
};

TEST(ProcessorTesterInstall, TheLoadedLibraryHandsOutCProcessor) {
  auto tester = TesterFactory::instance().CreateProcessor();
  ASSERT_NE(tester, nullptr);
  EXPECT_NE(dynamic_cast<CProcessor*>(tester.get()), nullptr);
  // A new factory hands out no processor tester until InstallProcessorTester registers one on it;
  // the process-wide instance already has one.
  TesterFactory fresh;
  EXPECT_EQ(fresh.CreateProcessor(), nullptr);
  InstallProcessorTester(fresh);
  EXPECT_NE(dynamic_cast<CProcessor*>(fresh.CreateProcessor().get()), nullptr);
}

TEST_F(ProcessorEngineRun, StandardAndManualTestsRunOnTheChosenCores) {
  engine->AddCPUTest(0, TEST_CPU_32BITSREGISTERS, 150, 2, {0, 1});
  engine->AddCPUManualTest(TEST_CPU_16BITSLOGICALOPS_MANUAL, Variant(int32_t{-5}), Variant(std::string("7")), 6, 15, 2);
  // The fake kernel answers 0 only for calls whose name starts with Test16BitsLogicalOps and 1 for
  // every other call; the manual item is then expected to end ERROR and the standard item OK.
  fake_cpu::control().kernel = [](const std::string& call) { return call.rfind("Test16BitsLogicalOps", 0) == 0 ? 0 : 1; };
  engine->ExecuteTests();

  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_OK);
  EXPECT_EQ(engine->Tests()->ItemByIdx(2)->result(), TESTRES_ERROR);
  EXPECT_EQ(Lines({"SetCore("}), (std::vector<std::string>{"SetCore(2)", "SetCore(1)"}));
  EXPECT_EQ(fake_cpu::control().kernelCalls, 151);
  const auto client = Lines({"client.completion(", "client.comment("});
  EXPECT_EQ(client, (std::vector<std::string>{"client.completion(Test 32 bits registers|3)",
                                              "client.completion(Test 16 bits logical operations|2)"}));
  EXPECT_EQ(Journal().back(), "RestoreSystemAffinity(7)");
}

TEST_F(ProcessorEngineRun, AbortThroughTheEngineEndsTheRunningTest) {
  engine->AddCPUTest(0, TEST_CPU_16BITSREGISTERS | TEST_CPU_FLOATOPS, 1000, 2, {1, 1});
  // The callback runs on every pump, and it requests the abort from inside the run once the fake
  // has counted exactly 300 kernel calls.
  pump.onEveryPump([this] {
    Journal().push_back("pump");
    if (fake_cpu::control().kernelCalls == 300) engine->AbortTests();
  });
  engine->ExecuteTests();
  EXPECT_EQ(engine->Tests()->ItemByIdx(1)->result(), TESTRES_ABORTED);
  // 300 passes on core 1, none on core 2, and the next kind runs no pass at all.
  EXPECT_EQ(Lines({"Test16BitsRegisters("}).size(), 300u);
  EXPECT_EQ(Lines({"TestFPUOps("}).size(), 0u);
  EXPECT_EQ(Lines({"RestoreSystemAffinity("}).size(), 2u);
}

}  // namespace
}  // namespace hvxtest::processor_tests
