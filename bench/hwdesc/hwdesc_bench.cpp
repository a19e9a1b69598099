// One description of each hardware class per iteration, into a fresh document.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include "hwdesc/halvex_disc.h"

namespace {

// Each registration passes two arguments: the class code and an index, which go straight to
// HXHW_GetXMLDescription. Every class below uses index 0 except the hosts file.
void describeClass(benchmark::State& state) {
  const auto component = static_cast<int32_t>(state.range(0));
  const auto index = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    // doc is reset to null on every iteration, so a call that fails without setting it leaves no
    // document from the previous iteration to free again.
    xmlDocPtr doc = nullptr;
    // Any return other than 1 marks this benchmark as failed, but the document is still freed
    // below before the loop ends.
    if (HXHW_GetXMLDescription(&doc, component, index) != 1) state.SkipWithError("the call failed");
    // Marking the pointer as used keeps the compiler from treating the description's result as
    // dead, so the whole build of the document is timed.
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

void numberOfCores(benchmark::State& state) {
  // The core count is passed to DoNotOptimize so the call is not dropped as having an unused
  // result.
  for (auto _ : state) benchmark::DoNotOptimize(HXHW_GetNumberOfCores());
}

}  // namespace

// The processor's speed measurement sleeps 300 ms by design: a few rounds are enough.
// Modems are left out: their probe talks to the modem for seconds.
BENCHMARK(describeClass)->Name("processors")->Args({HXHW_PROCESSORS, 0})->Iterations(3)->Unit(benchmark::kMillisecond);
// With no Iterations set, the benchmark library picks how many iterations to run for this class
// and the ones after it.
BENCHMARK(describeClass)->Name("memory")->Args({HXHW_MEMORY, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("floppy_drives")->Args({HXHW_FLOPPY_DRIVES, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("hard_disks")->Args({HXHW_HARD_DISKS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("cdrom_dvd_drives")->Args({HXHW_CDROM_DVD_DRIVES, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("video_cards")->Args({HXHW_VIDEO_CARDS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("network_adapters")->Args({HXHW_NETWORK_ADAPTERS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("keyboards")->Args({HXHW_KEYBOARDS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("mice")->Args({HXHW_MICE, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("monitors")->Args({HXHW_MONITORS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("sound_cards")->Args({HXHW_SOUND_CARDS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("serial_ports")->Args({HXHW_SERIAL_PORTS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("parallel_ports")->Args({HXHW_PARALLEL_PORTS, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("system_information")->Args({HXHW_SYSTEM_INFORMATION, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("pci_devices")->Args({HXHW_PCI_DEVICES, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("usb_devices")->Args({HXHW_USB_DEVICES, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("system_devices")->Args({HXHW_SYSTEM_DEVICES, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(describeClass)->Name("ide")->Args({HXHW_IDE, 0})->Unit(benchmark::kMicrosecond);
// The hosts file is the only class described with index 7 rather than 0.
BENCHMARK(describeClass)->Name("hosts_file")->Args({HXHW_FILE, 7})->Unit(benchmark::kMicrosecond);
BENCHMARK(numberOfCores)->Name("number_of_cores")->Unit(benchmark::kMicrosecond);

// BENCHMARK_MAIN provides main, which parses the benchmark flags and runs every registration
// above.
BENCHMARK_MAIN();
