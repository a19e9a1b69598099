#pragma once
// The processor benchmarks' common frame: 9 repetitions unless --benchmark_repetitions says
// otherwise, interleaved at random so a change of the machine's load falls on every side alike,
// and each benchmark's median time per item (from its items_per_second) for the ratios printed
// at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace hvx::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end() && rate->second.value > 0) {
        nanosecondsPerItem_[run.run_name.str()].push_back(1e9 / rate->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median over the repetitions of the benchmark of this full name ("name/threads:4/real_time"
  // and the like), or 0 when it did not run.
  double nanoseconds(const std::string& name) const {
    const auto found = nanosecondsPerItem_.find(name);
    if (found == nanosecondsPerItem_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
  }

 private:
  std::map<std::string, std::vector<double>> nanosecondsPerItem_;
};

// Runs the registered benchmarks into `reporter`; false when the arguments were not understood.
inline bool runRepeated(int argc, char** argv, MedianReporter& reporter) {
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
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace hvx::bench
