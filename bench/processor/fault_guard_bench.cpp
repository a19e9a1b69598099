// Checked operations per second of one kernel check (a 32-bit register round trip through
// each of the four registers): bare, under the fault guard set up once for the whole run (as
// an export call does now), and with the guard set up around every check (as before).
// Compare items_per_second; the guard's cost is the ratio of the guarded runs to the bare one.
#include <benchmark/benchmark.h>

#include <cstdint>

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

}  // namespace

BENCHMARK(Unguarded)->Name("check_unguarded");
BENCHMARK(GuardedOncePerRun)->Name("check_guard_once_per_call");
BENCHMARK(GuardedPerCheck)->Name("check_guard_per_check");
BENCHMARK(ThroughTheExport)->Name("export_32bit_registers");

BENCHMARK_MAIN();
