// Checked operations per second of one kernel check (a 32-bit register round trip through
// each of the four registers): bare, under the fault guard set up once for the whole run (as
// an export call does now), and with the guard set up around every check (as before).
// At the end the medians of the repetitions (9 unless --benchmark_repetitions says otherwise,
// interleaved at random so a change of the machine's load falls on every side alike) are
// printed with the guarded check's cost as a ratio to the bare kernel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cputest/fault_guard.h"
#include "cputest/halvex_cpu.h"
#include "cputest/integer_kernels.h"

namespace {

using hvx::cpu::Width;

constexpr int32_t kRegisterBits[] = {1, 2, 4, 8};
constexpr uint32_t kValue = 0x5A5AA5A5u;

void Unguarded(benchmark::State& state) {
  const uint32_t expected = hvx::cpu::expectedRegister(Width::W32, kValue);
  for (auto _ : state) {
    for (int32_t bit : kRegisterBits) {
      if (!hvx::cpu::registerKernelAgrees(Width::W32, bit, kValue, expected)) state.SkipWithError("mismatch");
    }
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

// Four guarded checks per iteration; each sets up the guard itself unless a scope is alive.
void guardedChecks(benchmark::State& state) {
  const uint32_t expected = hvx::cpu::expectedRegister(Width::W32, kValue);
  for (auto _ : state) {
    for (int32_t bit : kRegisterBits) {
      bool agrees = false;
      auto check = [&] { agrees = hvx::cpu::registerKernelAgrees(Width::W32, bit, kValue, expected); };
      if (hvx::cpu::runGuarded(check) != hvx::cpu::GuardOutcome::Completed || !agrees) state.SkipWithError("mismatch");
    }
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

void GuardedOncePerRun(benchmark::State& state) {
  const hvx::cpu::FaultGuardScope guard;
  guardedChecks(state);
}

// No scope around the loop: each check installs and removes the handlers itself.
void GuardedPerCheck(benchmark::State& state) { guardedChecks(state); }

// The export as the tester calls it: argument checks, last error and four guarded checks.
void ThroughTheExport(benchmark::State& state) {
  for (auto _ : state) {
    if (HVX_CPUTest32BitsRegisters(static_cast<int32_t>(kValue), 15) != 1) state.SkipWithError("mismatch");
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

// Prints as usual and keeps each repetition's time per check.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      // Four checks per iteration on every side.
      nanoseconds[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() / 4.0);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> nanoseconds;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

BENCHMARK(Unguarded)->Name("check_unguarded");
BENCHMARK(GuardedOncePerRun)->Name("check_guard_once_per_call");
BENCHMARK(GuardedPerCheck)->Name("check_guard_per_check");
BENCHMARK(ThroughTheExport)->Name("export_32bit_registers");

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
    return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  });
  if (!given) {
    args.push_back(repetitions.data());
    args.push_back(interleaving.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double bare = median(reporter.nanoseconds["check_unguarded"]);
  const double guarded = median(reporter.nanoseconds["check_guard_once_per_call"]);
  const double perCheck = median(reporter.nanoseconds["check_guard_per_check"]);
  const double exportCall = median(reporter.nanoseconds["export_32bit_registers"]);
  if (bare > 0 && guarded > 0) {
    std::printf("\nMedians per check (CPU time): unguarded %.2f ns, guarded %.2f ns; guarded / unguarded = %.2fx "
                "(goal <= 2x)\n", bare, guarded, guarded / bare);
  }
  if (bare > 0 && perCheck > 0) {
    std::printf("handlers set around every check: %.0f ns = %.0fx\n", perCheck, perCheck / bare);
  }
  if (exportCall > 0) std::printf("through the export (handlers once per call): %.0f ns per check\n", exportCall);
  return 0;
}
