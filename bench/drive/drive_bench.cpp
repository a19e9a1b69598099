// Throughput of the sequential read-write kernel (write a file, sync it, read it back and compare)
// on a scratch folder, against dd with direct I/O writing and reading a file of the same size on
// the same file system. Both count the bytes written plus the bytes read per second of wall time,
// file removal included.
//
// The scratch folder is a new folder under $TMPDIR, or under <build>/bench/drive-scratch when
// TMPDIR is not set; it is removed at the end. File size: --size_mib=N or HVX_DRIVE_BENCH_MIB
// (MiB, rounded up to a multiple of 4), 256 by default.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "outside/drv/drv_context.h"
#include "outside/drv/overlapped_io.h"
#include "outside/drv/read_write_kernels.h"
#include "platform/drive_map.h"
#include "platform/sysroot.h"

extern char** environ;

namespace {

constexpr int64_t kDdBlockBytes = 4 << 20;
constexpr const char* kLibraryName = "drv_sequential_read_write";
constexpr const char* kDdName = "dd_direct_write_then_read";

std::string g_scratch;          // our own folder, made for this run
int64_t g_sizeBytes = 256 << 20;

void setThroughput(benchmark::State& state) {
  if (state.error_occurred()) return;
  const double moved = 2.0 * static_cast<double>(g_sizeBytes) * static_cast<double>(state.iterations());
  state.counters["bytes_per_second"] = benchmark::Counter(moved, benchmark::Counter::kIsRate);
}

void LibrarySequentialReadWrite(benchmark::State& state) {
  hvx::platform::Drive drive;
  drive.letter = 'C';
  drive.index = 2;
  drive.type = hvx::platform::kDriveFixed;
  drive.mountPoint = g_scratch;
  hvx::drv::OverlappedIo io;
  const hvx::drv::SpaceProbe space;
  const hvx::drv::DrvContext context{hvx::platform::SysRoot::system(), io, space};
  for (auto _ : state) {
    try {
      hvx::drv::sequentialReadWrite(drive, g_sizeBytes, context);
    } catch (const hvx::drv::DrvFailure& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  setThroughput(state);
}

// Runs dd with these arguments (no shell); true when it exits with 0.
bool runDd(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("dd"));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, "dd", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DdDirectWriteThenRead(benchmark::State& state) {
  const std::string file = g_scratch + "/f";
  const std::string count = std::to_string(g_sizeBytes / kDdBlockBytes);
  for (auto _ : state) {
    const bool wrote = runDd({"if=/dev/zero", "of=" + file, "bs=4M", "count=" + count, "oflag=direct",
                              "conv=fsync", "status=none"});
    const bool read = wrote && runDd({"if=" + file, "of=/dev/null", "bs=4M", "iflag=direct", "status=none"});
    ::unlink(file.c_str());
    if (!read) {
      state.SkipWithError(wrote ? "dd could not read the file back with direct I/O"
                                : "dd could not write the file with direct I/O");
      break;
    }
  }
  setThroughput(state);
}

// Prints as usual and keeps each run's throughput for the ratio.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved log reads plainly.
  CollectingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto counter = run.counters.find("bytes_per_second");
      if (counter != run.counters.end()) throughputs[run.run_name.function_name].push_back(counter->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, std::vector<double>> throughputs;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// MiB from "--size_mib=N" (taken out of argv) or HVX_DRIVE_BENCH_MIB; 0 when wrong.
int64_t requestedMib(int& argc, char** argv) {
  const char* text = std::getenv("HVX_DRIVE_BENCH_MIB");
  constexpr const char* kFlag = "--size_mib=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
      text = argv[i] + std::strlen(kFlag);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (text == nullptr || *text == '\0') return 256;
  char* end = nullptr;
  errno = 0;
  const long long mib = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || mib <= 0 || mib > (1LL << 20)) return 0;
  return mib;
}

bool hasFlag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = requestedMib(argc, argv);
  if (mib == 0) {
    std::fprintf(stderr, "drive_bench: the file size must be a whole number of MiB from 1 to 1048576\n");
    return 2;
  }
  const int64_t blockMib = kDdBlockBytes >> 20;
  g_sizeBytes = (mib + blockMib - 1) / blockMib * kDdBlockBytes;

  std::string base;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    base = tmp;
  } else {
    base = HVX_DRIVE_BENCH_SCRATCH;
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "drive_bench: cannot make %s: %s\n", base.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::string pattern = base + "/drvbench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "drive_bench: cannot make a scratch folder in %s: %s\n", base.c_str(), std::strerror(errno));
    return 1;
  }
  g_scratch = pattern;

  // A few repetitions unless the command line asks for another number; a median needs them.
  // Asked before Initialize, which takes its flags out of argv.
  const int repetitions = hasFlag(argc, argv, "--benchmark_repetitions") ? 0 : 3;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    ::rmdir(g_scratch.c_str());
    return 1;
  }
  for (auto [name, function] : {std::pair{kLibraryName, &LibrarySequentialReadWrite},
                                std::pair{kDdName, &DdDirectWriteThenRead}}) {
    auto* bench = benchmark::RegisterBenchmark(name, function);
    bench->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    if (repetitions > 0) bench->Repetitions(repetitions);
  }

  std::printf("File size %lld bytes in %s\n", static_cast<long long>(g_sizeBytes), g_scratch.c_str());
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::rmdir(g_scratch.c_str());  // empty: each side removes its own file

  const auto library = reporter.throughputs.find(kLibraryName);
  const auto dd = reporter.throughputs.find(kDdName);
  if (library == reporter.throughputs.end() || dd == reporter.throughputs.end()) {
    std::printf("No ratio: a side did not run to the end\n");
    return 0;
  }
  const double libraryMedian = median(library->second);
  const double ddMedian = median(dd->second);
  std::printf("Median throughput: library %.1f MB/s (%zu runs), dd %.1f MB/s (%zu runs)\n", libraryMedian / 1e6,
              library->second.size(), ddMedian / 1e6, dd->second.size());
  std::printf("Ratio library / dd: %.3f\n", libraryMedian / ddMedian);
  return 0;
}
