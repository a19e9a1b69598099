// How fast memory is tested, in bytes per second over the same table of 64000-byte blocks with
// the 44 values of all eight pattern tests. Two tables: 4200 blocks (268.8 MB, more than
// 256 MiB) and 16800 blocks (1075.2 MB, larger than the last-level cache of today's servers).
//   memset_memcmp   - fill each block with the value and compare it with a filled block;
//   halvexmem       - HVX_MEMTest over each block, as the tester calls it;
//   cmemory_engine  - the eight pattern tests through CTestMain and CMemory with all their
//                     events, first with no window system, then with the Qt event loop pumped.
//   first_touch_*  - what the first touch of the table costs against a full run over it; each
//                    measurement waits twenty seconds first (see SettleFreedMemory).
// The other runs write the table once before timing, so page faults of first use are not counted.
//
// The machine's memory is shared with whatever else runs: compare the "_min" rows of a run
// with repetitions and random interleaving (their time is the best of the repetitions; their
// rate column is the worst), for example
//   memory_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "memtest/halvex_mem.h"
#include "platform/message_pump.h"
#include "platform/qt/qt_message_pump.h"
#include "runtime/native_binding.h"
#include "testlib/engine/test_main.h"
#include "testlib/testers/memory/cmemory.h"

namespace {

constexpr int32_t kBlockSize = 64000;
// The values of the eight pattern tests in the order a run of all eight writes them.
const std::vector<uint8_t> kValues = {
    0x00, 0xFF, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x11, 0x22, 0x44, 0x88, 0xF0, 0x0F,  // main
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,                                                  // walking ones
    0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F,                                                  // walking zeros
    0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00,                                                  // moving inversion
    0x00, 0xFF, 0xAA, 0x55};                                                                         // floods, boards

// The table size is the first argument of every benchmark.
int32_t Blocks(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

void Report(benchmark::State& state) {
  const int64_t bytesPerIteration = static_cast<int64_t>(kValues.size()) * Blocks(state) * kBlockSize;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerIteration);
  state.counters["MB_per_iteration"] = static_cast<double>(bytesPerIteration) / 1e6;
}

void memset_memcmp(benchmark::State& state) {
  std::vector<void*> blocks(Blocks(state));
  for (auto& b : blocks) b = std::malloc(kBlockSize);
  std::vector<unsigned char> expected(kBlockSize);
  for (auto* b : blocks) std::memset(b, 0, kBlockSize);
  int64_t mismatches = 0;
  for (auto _ : state) {
    for (uint8_t value : kValues) {
      std::memset(expected.data(), value, kBlockSize);
      for (void* b : blocks) {
        std::memset(b, value, kBlockSize);
        mismatches += std::memcmp(b, expected.data(), kBlockSize) != 0;
      }
    }
    benchmark::ClobberMemory();
  }
  for (auto* b : blocks) std::free(b);
  if (mismatches != 0) state.SkipWithError("memory mismatch");
  Report(state);
}

void halvexmem(benchmark::State& state) {
  const int32_t blocks = Blocks(state);
  int32_t allocated = 0;
  if (HVX_MEMAlloc(blocks, kBlockSize, &allocated) != 1 || allocated != blocks) {
    state.SkipWithError("HVX_MEMAlloc did not give the whole table");
    HVX_MEMFree(blocks);
    return;
  }
  uint8_t addresses[8 * 8];
  int32_t errors = 0;
  int64_t failedBlocks = 0;
  for (int32_t b = 0; b < blocks; ++b) HVX_MEMTest(b, kBlockSize, 0, &errors, addresses, 8);
  for (auto _ : state) {
    for (uint8_t value : kValues)
      for (int32_t b = 0; b < blocks; ++b) failedBlocks += HVX_MEMTest(b, kBlockSize, value, &errors, addresses, 8) == 0;
  }
  HVX_MEMFree(blocks);
  if (failedBlocks != 0) state.SkipWithError("memory errors");
  Report(state);
}

// The engine's client: notes when the warm-up test ends and when the last test ends.
class TimingClient : public hvxtest::ITestMainEvents {
 public:
  void TestStatusInformation(std::string&, std::string&, std::string&, int32_t) override { ++statusEvents; }
  void TestCompletion(std::string&, int32_t result) override {
    if (result != hvxtest::TESTRES_OK) failed = true;
    if (++completions == 1) warmedUp = std::chrono::steady_clock::now();
    finished = std::chrono::steady_clock::now();
  }
  void LogComment(std::string&) override { failed = true; }
  void TestsOverallProgress(int32_t) override {}

  int completions = 0;
  int64_t statusEvents = 0;
  bool failed = false;
  std::chrono::steady_clock::time_point warmedUp, finished;
};

// The Qt event loop, with the time spent in it added up.
class TimedQtPump : public hvx::platform::IMessagePump {
 public:
  void processEvents() override {
    const auto start = std::chrono::steady_clock::now();
    qt_.processEvents();
    spent += std::chrono::steady_clock::now() - start;
    ++pumps;
  }
  void wait(int32_t milliseconds) override { qt_.wait(milliseconds); }

  std::chrono::steady_clock::duration spent{};
  int64_t pumps = 0;

 private:
  hvx::platform::qt::QtMessagePump qt_;
};

void cmemory_engine(benchmark::State& state) {
  const bool qtPump = state.range(1) != 0;
  TimedQtPump qt;
  if (qtPump) hvx::platform::setMessagePump(&qt);

  // The description of a machine whose whole free memory is the table, so that 100 % of it
  // is exactly the table of the other benchmarks.
  void* disc = dlopen(FAKE_HALVEX_DISC_PATH, RTLD_NOW | RTLD_LOCAL);
  using SetDescription = void(const char*, int32_t, const char*);
  auto* describe = disc ? reinterpret_cast<SetDescription*>(dlsym(disc, "FakeHalvexDisc_SetDescription")) : nullptr;
  if (describe == nullptr) {
    state.SkipWithError("no stand-in description library");
    return;
  }
  const std::string freeBytes = std::to_string(int64_t{Blocks(state)} * kBlockSize);
  const std::string description = "<MEMORY><TOTALPHYSICAL>" + freeBytes + "</TOTALPHYSICAL><FREEPHYSICAL>" + freeBytes +
                                  "</FREEPHYSICAL><TOTALPAGEFILE>0</TOTALPAGEFILE><FREEPAGEFILE>0</FREEPAGEFILE></MEMORY>";
  describe(description.c_str(), 0, "");
  hvx::NativeLibrary::overridePath("HalvexDisc", FAKE_HALVEX_DISC_PATH);

  hvxtest::TesterFactory factory;
  hvxtest::InstallMemoryTester(factory);
  int64_t statusEvents = 0;
  for (auto _ : state) {
    TimingClient client;
    auto engine = hvxtest::CTestMain::Create(hvxtest::EngineServices{&factory});
    engine->EventSink(&client);
    engine->AddMemoryTest(0, hvxtest::TEST_MEMORY_FLOOD0, 100);  // first use of the table
    engine->AddMemoryTest(0, 0xFF, 100);                        // the eight pattern tests
    engine->ExecuteTests();
    if (client.failed || client.completions != 9) {
      state.SkipWithError("the memory tests did not all pass");
      break;
    }
    statusEvents += client.statusEvents;
    state.SetIterationTime(std::chrono::duration<double>(client.finished - client.warmedUp).count());
  }
  hvx::NativeLibrary::clearOverrides();
  hvx::platform::setMessagePump(nullptr);
  state.counters["client_status_events"] = benchmark::Counter(static_cast<double>(statusEvents),
                                                              benchmark::Counter::kAvgIterations);
  if (qtPump) {
    state.counters["pumps"] = benchmark::Counter(static_cast<double>(qt.pumps), benchmark::Counter::kAvgIterations);
    state.counters["pump_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(qt.spent).count(),
                                                   benchmark::Counter::kAvgIterations);
  }
  Report(state);
}

// First touch of the table against a full run of the 44 values over it, as a ratio:
//   first_touch_malloc - separately allocated blocks, paged in by the first value written;
//   first_touch_halvexmem - HVX_MEMAlloc, which commits the whole table before it returns.
// Goal: the first touch costs at most a tenth of a full run.
// Each measurement first waits, untimed, for memory freed by the one before to settle: a virtual
// machine that reports free pages to its host (virtio-balloon free page reporting) has the host
// take them back, a share every two seconds, and a table built from them at once would be
// cheaper than any table the tester builds after the machine has been idle. On the VM measured,
// committing 1 GiB after a pause of 2, 5, 10, 20 and 30 s took 0.33, 0.78, 1.1, 1.3, 1.4 s.
void SettleFreedMemory() { std::this_thread::sleep_for(std::chrono::seconds(20)); }

void FullRunSeconds(const std::vector<std::byte*>& blocks, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> expected(kBlockSize);
  int64_t mismatches = 0;
  for (uint8_t value : kValues) {
    std::memset(expected.data(), value, kBlockSize);
    for (std::byte* b : blocks) {
      std::memset(b, value, kBlockSize);
      mismatches += std::memcmp(b, expected.data(), kBlockSize) != 0;
    }
  }
  benchmark::DoNotOptimize(mismatches);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void first_touch_malloc(benchmark::State& state) {
  for (auto _ : state) {
    SettleFreedMemory();
    std::vector<std::byte*> blocks(Blocks(state));
    for (auto& b : blocks) b = static_cast<std::byte*>(std::malloc(kBlockSize));
    const auto start = std::chrono::steady_clock::now();
    for (std::byte* b : blocks) std::memset(b, 0, kBlockSize);   // the pages come in here
    const double touch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double full = 0;
    FullRunSeconds(blocks, full);
    for (std::byte* b : blocks) std::free(b);
    state.SetIterationTime(touch);
    state.counters["touch_per_full_run"] = touch / full;
  }
}

void first_touch_halvexmem(benchmark::State& state) {
  for (auto _ : state) {
    SettleFreedMemory();
    const int32_t count = Blocks(state);
    int32_t allocated = 0;
    const auto start = std::chrono::steady_clock::now();
    if (HVX_MEMAlloc(count, kBlockSize, &allocated) != 1 || allocated != count) {
      state.SkipWithError("HVX_MEMAlloc did not give the whole table");
      HVX_MEMFree(count);
      return;
    }
    const double touch = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The library's own blocks, reached through its export the way the tester reaches them.
    uint8_t addresses[8 * 8];
    int32_t errors = 0;
    const auto runStart = std::chrono::steady_clock::now();
    for (uint8_t value : kValues)
      for (int32_t b = 0; b < count; ++b) HVX_MEMTest(b, kBlockSize, value, &errors, addresses, 8);
    const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    HVX_MEMFree(count);
    state.SetIterationTime(touch);
    state.counters["touch_per_full_run"] = touch / full;
  }
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

// Arguments: blocks, and for the engine 0 = no window system, 1 = the Qt event loop pumped.
BENCHMARK(memset_memcmp)->ArgName("blocks")->Arg(4200)->Arg(16800)->Iterations(1)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);
BENCHMARK(halvexmem)->ArgName("blocks")->Arg(4200)->Arg(16800)->Iterations(1)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);
BENCHMARK(first_touch_malloc)->ArgName("blocks")->Arg(16800)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(first_touch_halvexmem)->ArgName("blocks")->Arg(16800)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(cmemory_engine)
    ->ArgNames({"blocks", "qt"})
    ->ArgsProduct({{4200, 16800}, {0, 1}})
    ->Iterations(1)
    ->ComputeStatistics("min", Least)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
