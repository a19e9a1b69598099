// Passes per second of one standard processor test kind (32-bit registers) run through
// CProcessor, with its status events, message pumping and core pinning, against the bare
// kernel loop on the same operands on the same core. Compare items_per_second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cputest/halvex_cpu.h"
#include "runtime/random.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/processor/cprocessor.h"

namespace {

constexpr int32_t kPasses = 20000;

// What the engine's relay costs at least: every event reaches a handler.
class CountingSink : public hvxtest::ITesterEvents {
 public:
  void TestStatusInformation(std::string&, std::string&, std::string&, int32_t) override { ++events; }
  void TestCompletion(std::string&, int32_t) override { ++events; }
  void LogComment(std::string&) override { ++events; }
  int64_t events = 0;
};

void ThroughTheTester(benchmark::State& state) {
  auto sink = std::make_shared<CountingSink>();
  auto cpu = std::make_shared<hvxtest::CProcessor>();
  cpu->setEventSink(sink);
  hvx::randomize(1);
  for (auto _ : state) {
    std::vector<uint8_t> mask{1};
    if (!cpu->Test(hvxtest::TEST_CPU_32BITSREGISTERS, kPasses, 1, mask)) state.SkipWithError("a pass failed");
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
}

void BareKernelLoop(benchmark::State& state) {
  // The tester's table: 0, -1, then drawn words.
  hvx::randomize(1);
  std::vector<int32_t> values(kPasses + 1);
  values[1] = 0;
  if (kPasses >= 2) values[2] = -1;
  for (int32_t i = 3; i <= kPasses; ++i) values[static_cast<size_t>(i)] = hvxtest::basTests::RandomSignedWord();
  const int32_t saved = HVX_CPUGetCurrentState();
  for (auto _ : state) {
    HVX_CPUSetCore(1);
    for (int32_t p = 1; p <= kPasses; ++p)
      if (HVX_CPUTest32BitsRegisters(values[static_cast<size_t>(p)], 15) == 0) state.SkipWithError("a pass failed");
    HVX_CPURestoreSystemAffinity(saved);
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
}

}  // namespace

BENCHMARK(BareKernelLoop)->Name("bare_kernel_loop_32bit_registers")->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughTheTester)->Name("cprocessor_test_32bit_registers")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
