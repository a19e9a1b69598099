// The drive library through its exports against the tools a Linux user would pick instead, in
// one run, interleaved round by round, as ratios of medians:
// - seek: HXDT_DRVSeekTrack at random tracks of a disk image posing as drive C:'s device,
//   against fio --rw=randread --bs=4k --direct=1 --iodepth=1 on the same image file, at the
//   same 1 MiB aligned places (--blockalign=1m), and against bare direct reads of those places
//   from this process (the floor: what a seek costs beyond it is the library's own);
// - sequential read-write: HXDT_DRVSequentialReadWrite (write, sync, read back, compare)
//   against fio --rw=write then --rw=read with --direct=1 --ioengine=psync at the library's
//   transfer size (4 MiB), and against dd with direct I/O copying random data (not /dev/zero).
//   Each side writes a new file and removes it: fio's figure is its own write and read time
//   (the write's closing fsync included) plus the removal of its file, timed here.
//
// Everything happens in a new scratch folder under $TMPDIR (else <build>/bench/drive-scratch),
// removed at the end: a system tree whose drive C: is mounted on its "mount" folder, and the
// image. The library is the one beside this program unless --library=PATH names another (an
// older build, for before-and-after figures). Sizes: --size_mib=N for the read-write file (256),
// --image_mib=N for the image (1024), --seeks=N per round (2000), --rounds=N (5).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "outside/drv/halvex_drv.h"

extern char** environ;

namespace {

struct Settings {
  std::string library;
  int64_t sizeMib = 256;
  int64_t imageMib = 1024;
  int seeks = 2000;
  int rounds = 5;
};

Settings g_settings;
std::string g_scratch;  // our own folder, made for this run
std::string g_mount;    // drive C:
std::string g_image;    // its device

HXDT_DRVGetTracksNo_t g_tracksNo = nullptr;
HXDT_DRVSeekTrack_t g_seekTrack = nullptr;
HXDT_DRVSequentialReadWrite_t g_sequential = nullptr;
HXDT_DRVGetLastErrorDescription_t g_lastError = nullptr;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::string lastError() {
  char* text = g_lastError();
  std::string out = text != nullptr ? text : "";
  std::free(text);
  return out;
}

// Runs a program with these arguments (no shell); its standard output when it exits with 0.
std::optional<std::string> run(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[65536];
  ssize_t n;
  while (spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The number after "key" : inside the JSON object that follows "section" : in fio's report.
std::optional<double> fioNumber(const std::string& json, const std::string& section, const std::string& key) {
  const size_t at = json.find("\"" + section + "\" : {");
  if (at == std::string::npos) return std::nullopt;
  const size_t field = json.find("\"" + key + "\" : ", at);
  if (field == std::string::npos) return std::nullopt;
  return std::strtod(json.c_str() + field + key.size() + 5, nullptr);
}

std::vector<std::string> fio(const std::string& file, const std::string& mode, const std::vector<std::string>& more) {
  std::vector<std::string> command{"fio", "--name=bench", "--filename=" + file, "--rw=" + mode, "--direct=1",
                                   "--ioengine=psync", "--output-format=json"};
  command.insert(command.end(), more.begin(), more.end());
  return command;
}

// ---------------------------------------------------------------- seeks

void LibrarySeek(benchmark::State& state) {
  const int32_t tracks = g_tracksNo(2);
  if (tracks <= 0) return state.SkipWithError(("no track count: " + lastError()).c_str());
  std::mt19937 random(12345);
  std::uniform_int_distribution<int32_t> pick(0, tracks - 1);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < g_settings.seeks; ++i) {
      if (g_seekTrack(2, pick(random)) == 0) return state.SkipWithError(("seek failed: " + lastError()).c_str());
    }
    state.SetIterationTime(seconds(start));
  }
}

void FioRandomRead(benchmark::State& state) {
  for (auto _ : state) {
    // The library reads the first block of a random track, and tracks are 1 MiB: fio reads at
    // the same places (1 MiB aligned), so that neither side gains from a host's cache.
    const auto report = run(fio(g_image, "randread",
                                {"--bs=4k", "--blockalign=1m", "--iodepth=1", "--norandommap", "--randrepeat=0",
                                 "--size=" + std::to_string(g_settings.imageMib) + "M",
                                 "--number_ios=" + std::to_string(g_settings.seeks)}));
    const auto iops = report ? fioNumber(*report, "read", "iops") : std::nullopt;
    if (!iops || *iops <= 0) return state.SkipWithError("fio randread did not run");
    state.SetIterationTime(g_settings.seeks / *iops);
  }
}

// The floor: direct 4 KiB reads at random places of the image from this process, one at a time,
// with nothing around them; what a seek costs beyond this is the library's own.
void DirectReadFloor(benchmark::State& state) {
  const int fd = ::open(g_image.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("cannot open the image for direct reads");
  void* buffer = nullptr;
  if (::posix_memalign(&buffer, 4096, 4096) != 0) {
    ::close(fd);
    return state.SkipWithError("no memory");
  }
  std::mt19937 random(54321);
  std::uniform_int_distribution<int64_t> pick(0, g_settings.imageMib - 1);  // track starts, as the library
  bool failed = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < g_settings.seeks && !failed; ++i) failed = ::pread(fd, buffer, 4096, pick(random) << 20) != 4096;
    state.SetIterationTime(seconds(start));
  }
  std::free(buffer);
  ::close(fd);
  if (failed) state.SkipWithError("a direct read failed");
}

// ---------------------------------------------------------------- sequential read-write

int64_t sizeBytes() { return g_settings.sizeMib << 20; }

void LibrarySequential(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (g_sequential(2, static_cast<int32_t>(sizeBytes())) == 0) {
      return state.SkipWithError(("sequential read-write failed: " + lastError()).c_str());
    }
    state.SetIterationTime(seconds(start));
  }
}

void FioWriteThenRead(benchmark::State& state) {
  const std::string file = g_mount + "/fio.dat";
  const std::string size = "--size=" + std::to_string(g_settings.sizeMib) + "M";
  for (auto _ : state) {
    const auto wrote = run(fio(file, "write", {"--bs=4M", size, "--end_fsync=1"}));
    const auto read = wrote ? run(fio(file, "read", {"--bs=4M", size})) : std::nullopt;
    // The library removes its test file within the call, and on a file system mounted with
    // discard that takes tens of milliseconds: fio's side pays the same removal.
    const auto removing = std::chrono::steady_clock::now();
    ::unlink(file.c_str());
    const double removal = seconds(removing);
    const auto writeRate = wrote ? fioNumber(*wrote, "write", "bw_bytes") : std::nullopt;
    const auto readRate = read ? fioNumber(*read, "read", "bw_bytes") : std::nullopt;
    if (!writeRate || !readRate || *writeRate <= 0 || *readRate <= 0) return state.SkipWithError("fio did not run");
    state.SetIterationTime(sizeBytes() / *writeRate + sizeBytes() / *readRate + removal);
    state.counters["removal_ms"] = removal * 1e3;
  }
}

void DdRandomDataWriteThenRead(benchmark::State& state) {
  const std::string file = g_mount + "/dd.dat";
  const std::string count = "count=" + std::to_string(g_settings.sizeMib / 4);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The image's random bytes are the source; after the first round they come from the cache.
    const bool wrote = run({"dd", "if=" + g_image, "of=" + file, "bs=4M", count, "oflag=direct", "conv=fsync",
                            "status=none"}).has_value();
    const bool read = wrote && run({"dd", "if=" + file, "of=/dev/null", "bs=4M", "iflag=direct", "status=none"});
    ::unlink(file.c_str());
    if (!read) return state.SkipWithError("dd did not run");
    state.SetIterationTime(seconds(start));
  }
}

// ---------------------------------------------------------------- set-up and report

struct Side {
  const char* name;
  void (*function)(benchmark::State&);
};
constexpr Side kSides[] = {{"seek/library", LibrarySeek},
                           {"seek/fio_randread_4k_qd1", FioRandomRead},
                           {"seek/pread_direct_4k", DirectReadFloor},
                           {"readwrite/library", LibrarySequential},
                           {"readwrite/fio_psync_4M", FioWriteThenRead},
                           {"readwrite/dd_direct_random_data", DdRandomDataWriteThenRead}};

// Prints as usual and keeps each round's time per side.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.run_name.function_name;
      times[name.substr(0, name.find("/round"))].push_back(run.GetAdjustedRealTime() / 1e3 /
                                                          static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> times;  // seconds per run
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

bool writeFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

// The system tree: C: is partition sda1 mounted on g_mount, its device the image.
bool makeTree() {
  g_mount = g_scratch + "/mount";
  g_image = g_scratch + "/dev/sda1";
  const std::string sectors = std::to_string((g_settings.imageMib << 20) / 512) + "\n";
  bool ok = writeFile(g_scratch + "/sys/block/sda/dev", "8:0\n") &&
            writeFile(g_scratch + "/sys/block/sda/removable", "0\n") &&
            writeFile(g_scratch + "/sys/block/sda/size", sectors) &&
            writeFile(g_scratch + "/sys/block/sda/sda1/dev", "8:1\n") &&
            writeFile(g_scratch + "/sys/block/sda/sda1/partition", "1\n") &&
            writeFile(g_scratch + "/sys/block/sda/sda1/size", sectors) &&
            writeFile(g_scratch + "/proc/self/mountinfo",
                      "31 1 8:1 / " + g_mount + " rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
  std::filesystem::create_directories(g_mount);
  std::filesystem::create_directories(g_scratch + "/dev");
  // Random bytes, so that no side profits from a medium that compresses or deduplicates.
  std::ofstream image(g_image, std::ios::binary);
  std::mt19937_64 random(std::random_device{}());
  std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
  for (int64_t mib = 0; ok && mib < g_settings.imageMib; ++mib) {
    for (uint64_t& word : block) word = random();
    image.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    ok = static_cast<bool>(image);
  }
  return ok;
}

// --name=N options of our own, taken out of argv before the benchmark library sees it.
bool parseSettings(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto number = [&](const char* flag, auto& into) {
      const std::string prefix = std::string("--") + flag + "=";
      if (argument.rfind(prefix, 0) != 0) return false;
      into = static_cast<std::remove_reference_t<decltype(into)>>(std::strtoll(argument.c_str() + prefix.size(), nullptr, 10));
      return true;
    };
    if (argument.rfind("--library=", 0) == 0) {
      g_settings.library = argument.substr(10);
    } else if (!number("size_mib", g_settings.sizeMib) && !number("image_mib", g_settings.imageMib) &&
               !number("seeks", g_settings.seeks) && !number("rounds", g_settings.rounds)) {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return g_settings.sizeMib >= 4 && g_settings.sizeMib % 4 == 0 && g_settings.sizeMib < 2048 &&
         g_settings.imageMib >= 1 && g_settings.seeks > 0 && g_settings.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_settings.library = HVX_DRIVE_BENCH_LIBRARY;
  if (!parseSettings(argc, argv)) {
    std::fprintf(stderr, "drive_bench: --size_mib must be a multiple of 4 below 2048; sizes, seeks and rounds above 0\n");
    return 2;
  }
  std::string base;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    base = tmp;
  } else {
    base = HVX_DRIVE_BENCH_SCRATCH;
    std::filesystem::create_directories(base);
  }
  std::string pattern = base + "/drvbench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "drive_bench: cannot make a scratch folder in %s: %s\n", base.c_str(), std::strerror(errno));
    return 1;
  }
  g_scratch = pattern;
  const auto cleanUp = [] {
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
  };
  if (!makeTree()) {
    std::fprintf(stderr, "drive_bench: cannot write the system tree in %s\n", g_scratch.c_str());
    cleanUp();
    return 1;
  }
  // The library reads the tree's place once, at its first call.
  ::setenv("HVX_SYSROOT", g_scratch.c_str(), 1);
  void* library = ::dlopen(g_settings.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "drive_bench: %s\n", ::dlerror());
    cleanUp();
    return 1;
  }
  g_tracksNo = reinterpret_cast<HXDT_DRVGetTracksNo_t>(::dlsym(library, "HXDT_DRVGetTracksNo"));
  g_seekTrack = reinterpret_cast<HXDT_DRVSeekTrack_t>(::dlsym(library, "HXDT_DRVSeekTrack"));
  g_sequential = reinterpret_cast<HXDT_DRVSequentialReadWrite_t>(::dlsym(library, "HXDT_DRVSequentialReadWrite"));
  g_lastError = reinterpret_cast<HXDT_DRVGetLastErrorDescription_t>(::dlsym(library, "HXDT_DRVGetLastErrorDescription"));

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    cleanUp();
    return 1;
  }
  // Interleaved: every side once per round, so that a change of the machine's load between
  // rounds falls on all sides alike.
  for (int round = 1; round <= g_settings.rounds; ++round) {
    for (const Side& side : kSides) {
      benchmark::RegisterBenchmark((std::string(side.name) + "/round:" + std::to_string(round)).c_str(), side.function)
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  std::printf("Library %s\nRead-write file %lld MiB, image %lld MiB, %d seeks per round, %d rounds, in %s\n",
              g_settings.library.c_str(), static_cast<long long>(g_settings.sizeMib),
              static_cast<long long>(g_settings.imageMib), g_settings.seeks, g_settings.rounds, g_scratch.c_str());
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  cleanUp();

  const auto medianOf = [&](const char* side) {
    const auto it = reporter.times.find(side);
    return it == reporter.times.end() ? 0.0 : median(it->second);
  };
  const double librarySeek = medianOf("seek/library") / g_settings.seeks;
  const double fioSeek = medianOf("seek/fio_randread_4k_qd1") / g_settings.seeks;
  const double floorSeek = medianOf("seek/pread_direct_4k") / g_settings.seeks;
  const double moved = 2.0 * static_cast<double>(sizeBytes());
  const auto rate = [&](const char* side) {
    const double time = medianOf(side);
    return time > 0 ? moved / time : 0.0;
  };
  const double libraryRate = rate("readwrite/library");
  const double fioRate = rate("readwrite/fio_psync_4M");
  const double ddRate = rate("readwrite/dd_direct_random_data");
  std::printf("\nMedians of %d interleaved rounds\n", g_settings.rounds);
  if (librarySeek > 0 && fioSeek > 0) {
    std::printf("seek: library %.1f us, fio randread 4k QD1 %.1f us; library / fio = %.2fx (goal <= 1.2x)\n",
                librarySeek * 1e6, fioSeek * 1e6, librarySeek / fioSeek);
  }
  if (floorSeek > 0) std::printf("seek floor: pread O_DIRECT 4k in this process %.1f us\n", floorSeek * 1e6);
  if (libraryRate > 0 && fioRate > 0 && ddRate > 0) {
    std::printf("read-write: library %.0f MB/s, fio psync 4M %.0f MB/s, dd direct %.0f MB/s; library / fio = %.1f%% "
                "(goal >= 95%%), library / dd = %.1f%%\n",
                libraryRate / 1e6, fioRate / 1e6, ddRate / 1e6, 100.0 * libraryRate / fioRate,
                100.0 * libraryRate / ddRate);
  }
  return 0;
}
