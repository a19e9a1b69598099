// One description of each hardware class per iteration, into a fresh document.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include "hwdesc/halvex_disc.h"

namespace {

void describeClass(benchmark::State& state) {
  const auto component = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    xmlDocPtr doc = nullptr;
    if (HXHW_GetXMLDescription(&doc, component, 0) != 1) state.SkipWithError("the call failed");
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

void numberOfCores(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(HXHW_GetNumberOfCores());
}

}  // namespace

// The processor's speed measurement sleeps 300 ms by design: a few rounds are enough.
BENCHMARK(describeClass)->Name("processors")->Arg(HXHW_PROCESSORS)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(describeClass)->Name("memory")->Arg(HXHW_MEMORY)->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("floppy_drives")->Arg(HXHW_FLOPPY_DRIVES)->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("hard_disks")->Arg(HXHW_HARD_DISKS)->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("cdrom_dvd_drives")->Arg(HXHW_CDROM_DVD_DRIVES)->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("ide")->Arg(HXHW_IDE)->Unit(benchmark::kMicrosecond);
BENCHMARK(numberOfCores)->Name("number_of_cores")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
