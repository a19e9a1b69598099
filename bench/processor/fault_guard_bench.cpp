// Checked operations per second of one kernel check (a 32-bit register round trip through
// each of the four registers): bare, under one guard scope for the whole run (as an export call
// holds one), and with a scope of its own around every check. At the end the medians of the
// repetitions are printed with the guarded check's cost as a ratio to the bare kernel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "bench_medians.h"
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

// No scope around the loop: each check sets up a scope of its own (the thread's signal mask).
void GuardedPerCheck(benchmark::State& state) { guardedChecks(state); }

// The export as the tester calls it: argument checks, last error and four guarded checks.
void ThroughTheExport(benchmark::State& state) {
  for (auto _ : state) {
    if (HVX_CPUTest32BitsRegisters(static_cast<int32_t>(kValue), 15) != 1) state.SkipWithError("mismatch");
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

}  // namespace

BENCHMARK(Unguarded)->Name("check_unguarded");
BENCHMARK(GuardedOncePerRun)->Name("check_guard_once_per_call");
BENCHMARK(GuardedPerCheck)->Name("check_guard_per_check");
BENCHMARK(ThroughTheExport)->Name("export_32bit_registers");

int main(int argc, char** argv) {
  hvx::bench::MedianReporter reporter;
  if (!hvx::bench::runRepeated(argc, argv, reporter)) return 1;

  const double bare = reporter.nanoseconds("check_unguarded");
  const double guarded = reporter.nanoseconds("check_guard_once_per_call");
  const double perCheck = reporter.nanoseconds("check_guard_per_check");
  const double exportCall = reporter.nanoseconds("export_32bit_registers");
  if (bare > 0 && guarded > 0) {
    std::printf("\nMedians per check (CPU time): unguarded %.2f ns, guarded %.2f ns; guarded / unguarded = %.2fx "
                "(goal <= 2x)\n", bare, guarded, guarded / bare);
  }
  if (bare > 0 && perCheck > 0) {
    std::printf("a guard scope of its own around every check: %.0f ns = %.0fx\n", perCheck, perCheck / bare);
  }
  if (exportCall > 0) std::printf("through the export (one scope per call): %.0f ns per check\n", exportCall);
  return 0;
}
