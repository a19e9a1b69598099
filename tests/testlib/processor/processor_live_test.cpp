// The processor tester through the engine with the real libHalvexCPU.so on this machine's
// first core: every standard kind with a few passes and some manual tests. The process is
// pinned to one usable CPU while a core runs and gets its own CPU set back at the end.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "testlib/engine/test_main.h"

namespace hvxtest {
namespace {

cpu_set_t CurrentSet() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

class LiveClient : public ITestMainEvents {
 public:
  explicit LiveClient(cpu_set_t before) : before_(before) {}
  void TestStatusInformation(std::string& Name, std::string&, std::string& Log, int32_t Percent) override {
    if (Percent == -1) errors.push_back(Name + ": " + Log);
    if (Name.find(" (Core 1)") == std::string::npos) return;
    ++coreStatuses;
    // While core 1 runs the process may use exactly one of the CPUs it had.
    cpu_set_t now = CurrentSet();
    EXPECT_EQ(CPU_COUNT(&now), 1) << Name;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &now)) {
        EXPECT_TRUE(CPU_ISSET(cpu, &before_)) << "CPU " << cpu;
      }
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    completions.push_back(Name + "|" + std::to_string(result));
  }
  void LogComment(std::string& Name) override { errors.push_back(Name); }
  void TestsOverallProgress(int32_t) override {}

  std::vector<std::string> completions;
  std::vector<std::string> errors;
  int coreStatuses = 0;

 private:
  cpu_set_t before_;
};

TEST(ProcessorLive, StandardAndManualTestsOnCoreOneWithTheRealLibrary) {
  const cpu_set_t before = CurrentSet();
  auto engine = CTestMain::Create();  // the process-wide factory: the library's own CProcessor
  LiveClient client(before);
  engine->EventSink(&client);

  std::vector<int32_t> kinds{TEST_CPU_16BITSREGISTERS, TEST_CPU_32BITSREGISTERS, TEST_CPU_16BITSARITHOPS,
                             TEST_CPU_32BITSARITHOPS,  TEST_CPU_STRINGOPS,       TEST_CPU_16BITSLOGICALOPS,
                             TEST_CPU_32BITSLOGICALOPS, TEST_CPU_FLOATOPS,       TEST_CPU_MMXREGISTERS,
                             TEST_CPU_MMXOPS,          TEST_CPU_64BITSREGISTERS};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) kinds.push_back(TEST_CPU_SSSE3OPS);
  for (int32_t kind : kinds) engine->AddCPUTest(0, kind, 120, 1, {1});
  engine->AddCPUManualTest(TEST_CPU_16BITSREGISTERS_MANUAL, Variant(int32_t{7}), Variant(), 15, 0, 1);
  engine->AddCPUManualTest(TEST_CPU_32BITSARITHOPS_MANUAL, Variant(int32_t{1000}), Variant(int32_t{7}), 5, 0x3FF, 1);
  engine->AddCPUManualTest(TEST_CPU_FLOATOPS_MANUAL, Variant(2.5), Variant(0.1), 0, 0x3FF, 1);
  engine->AddCPUManualTest(TEST_CPU_STRINGOPS_MANUAL, Variant(std::string("halvex")), Variant(std::string("h")), 0,
                           0x1F, 1);
  engine->AddCPUManualTest(TEST_CPU_64BITSREGISTERS_MANUAL, Variant(int32_t{5}), Variant(), 15, 0, 1);

  engine->ExecuteTests();

  EXPECT_TRUE(client.errors.empty()) << client.errors.front();
  ASSERT_EQ(client.completions.size(), kinds.size() + 5);
  for (const auto& completion : client.completions) EXPECT_EQ(completion.substr(completion.size() - 2), "|3") << completion;
  for (int32_t i = 1; i <= engine->Tests()->Count(); ++i)
    EXPECT_EQ(engine->Tests()->ItemByIdx(i)->result(), TESTRES_OK) << engine->Tests()->ItemByIdx(i)->Name();
  EXPECT_GT(client.coreStatuses, 0);

  const cpu_set_t after = CurrentSet();
  EXPECT_TRUE(CPU_EQUAL(&before, &after)) << "the CPU set was not put back";
}

}  // namespace
}  // namespace hvxtest
