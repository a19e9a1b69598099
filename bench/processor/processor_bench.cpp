// What the processor test costs, in units of this machine's own system call (getppid), in one
// run: an export call (HVX_CPUTest32BitsRegisters: four register round trips under the fault
// guard, with the last error and the caller's floating-point state kept) against the same kernel
// unguarded; a pass of CProcessor.Test (32-bit registers) through the tester, with its status
// events and core pinning; and export calls on 4 threads, each on a processor of its own,
// against 1. The ratios are printed at the end, from the medians of the repetitions.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_medians.h"
#include "cputest/halvex_cpu.h"
#include "cputest/integer_kernels.h"
#include "runtime/random.h"
#include "testlib/testers/basTests/bas_tests.h"
#include "testlib/testers/processor/cprocessor.h"

namespace {

constexpr int32_t kPasses = 20000;
constexpr int32_t kAllFourRegisters = 15;
constexpr uint32_t kValue = 0x5A5AA5A5u;
constexpr int kThreadsCompared = 4;

void SystemCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
  state.SetItemsProcessed(state.iterations());
}

// The export's kernels as it runs them, one item per register set (four round trips).
void KernelUnguarded(benchmark::State& state) {
  using hvx::cpu::Width;
  for (auto _ : state) {
    const uint32_t expected = hvx::cpu::expectedRegister(Width::W32, kValue);
    for (int32_t bit : {1, 2, 4, 8}) {
      if (!hvx::cpu::registerKernelAgrees(Width::W32, bit, kValue, expected)) state.SkipWithError("mismatch");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void ExportCall(benchmark::State& state) {
  for (auto _ : state) {
    if (HVX_CPUTest32BitsRegisters(static_cast<int32_t>(kValue), kAllFourRegisters) != 1) state.SkipWithError("mismatch");
  }
  state.SetItemsProcessed(state.iterations());
}

// The processors the process may run on, as it started.
const std::vector<int>& allowedProcessors() {
  static const std::vector<int> processors = [] {
    std::vector<int> list;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) list.push_back(cpu);
    }
    return list;
  }();
  return processors;
}

// Each thread on a processor of its own for the run, then back on all of them.
void ExportCallsOnPinnedThreads(benchmark::State& state) {
  const std::vector<int>& processors = allowedProcessors();
  if (processors.size() < static_cast<size_t>(state.threads())) {
    state.SkipWithError("fewer processors than threads");
    for (auto _ : state) {
    }
    return;
  }
  cpu_set_t own, all;
  CPU_ZERO(&own);
  CPU_SET(processors[static_cast<size_t>(state.thread_index())], &own);
  pthread_getaffinity_np(pthread_self(), sizeof all, &all);
  pthread_setaffinity_np(pthread_self(), sizeof own, &own);
  ExportCall(state);
  pthread_setaffinity_np(pthread_self(), sizeof all, &all);
}

// What the engine's relay costs at least: every event reaches a handler.
class CountingSink : public hvxtest::ITesterEvents {
 public:
  void TestStatusInformation(std::string&, std::string&, std::string&, int32_t) override { ++events; }
  void TestCompletion(std::string&, int32_t) override { ++events; }
  void LogComment(std::string&) override { ++events; }
  int64_t events = 0;
};

void CProcessorTestPasses(benchmark::State& state) {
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

}  // namespace

BENCHMARK(SystemCall)->Name("system_call_getppid");
BENCHMARK(KernelUnguarded)->Name("kernel_unguarded_32bit_registers");
BENCHMARK(ExportCall)->Name("export_32bit_registers");
BENCHMARK(ExportCallsOnPinnedThreads)->Name("export_calls_pinned")->Threads(1)->Threads(kThreadsCompared)->UseRealTime();
BENCHMARK(CProcessorTestPasses)->Name("cprocessor_test_32bit_registers")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  hvx::bench::MedianReporter reporter;
  if (!hvx::bench::runRepeated(argc, argv, reporter)) return 1;

  const double systemCall = reporter.nanoseconds("system_call_getppid");
  const double kernel = reporter.nanoseconds("kernel_unguarded_32bit_registers");
  const double exportCall = reporter.nanoseconds("export_32bit_registers");
  const double pass = reporter.nanoseconds("cprocessor_test_32bit_registers");
  const double oneThread = reporter.nanoseconds("export_calls_pinned/real_time/threads:1");
  const double fourThreads = reporter.nanoseconds("export_calls_pinned/real_time/threads:4");
  if (systemCall <= 0) return 0;
  std::printf("\nMedians, in this machine's system calls (getppid: %.0f ns):\n", systemCall);
  if (exportCall > 0 && kernel > 0) {
    std::printf("  export call %.0f ns = %.2f system calls (goal <= 3); the same kernel unguarded %.0f ns = %.2f\n",
                exportCall, exportCall / systemCall, kernel, kernel / systemCall);
  }
  if (pass > 0) {
    std::printf("  CProcessor.Test pass %.0f ns = %.2f system calls (goal <= 4): %.0f passes per second\n", pass,
                pass / systemCall, 1e9 / pass);
  }
  if (oneThread > 0 && fourThreads > 0) {
    std::printf("  export calls on %d pinned threads: %.2f times the calls of one (goal >= 2.5)\n", kThreadsCompared,
                oneThread / fourThreads);
  }
  return 0;
}
