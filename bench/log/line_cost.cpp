// line_cost <folder> [repetitions]: what 200 lines of one batch run cost on a log of 4 MiB against
// a log of a few lines, in <folder>: with nobody beside the log, with a reader beside it (a
// "tail -f", which keeps any write lease away) and on a network file system that refuses every
// lease (as NFS version 4 without a delegation does; tests/support/emulated_leases.h answers as
// such a mount does). Prints the median of each (the run's 200 lines, and the whole run with its
// start, which reads the log once, and its end) and the ratio of the long log to the short one.
// The record of the logs written goes to <folder>/data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/date.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "tests/support/emulated_leases.h"

namespace {

using Clock = std::chrono::steady_clock;

const hvx::DateTime kAt{2024, 3, 7, 14, 5, 9};

void writeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
  ::close(fd);
}

// A batch log of ours of at least `bytes`.
std::string logOf(size_t bytes) {
  const std::string row = hvxtest::sessionLogResultLine("Memory test: Walking ones", "OK", kAt, kAt) + "\r\n\r\n";
  std::string text;
  while (text.size() < bytes) text += row;
  return text;
}

struct Timing {
  double lines = 0;   // seconds for the 200 lines
  double run = 0;     // seconds for the whole run
};

Timing oneRun(const std::string& log, const std::string& content, bool reader) {
  writeFile(log, content);
  const int tail = reader ? ::open(log.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  const std::string row = hvxtest::sessionLogResultLine("Processor cache", "OK", kAt, kAt);
  const auto start = Clock::now();
  hvxtest::BatchLogRun run;
  if (run.begin(log, hvxtest::BatchLogUse::kAppend)) std::exit(1);
  const auto linesStart = Clock::now();
  for (int line = 0; line < 200; ++line) {
    std::string error;
    if (!run.line(row, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
  }
  const auto linesEnd = Clock::now();
  run.end();
  const auto end = Clock::now();
  if (tail >= 0) ::close(tail);
  return Timing{std::chrono::duration<double>(linesEnd - linesStart).count(),
                std::chrono::duration<double>(end - start).count()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [repetitions]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string data = folder + "/data", log = folder + "/batch.txt";
  ::mkdir(data.c_str(), 0700);
  ::setenv("HVX_DATA_DIR", data.c_str(), 1);
  const std::string small = logOf(400), large = logOf(4u << 20);

  const struct {
    const char* what;
    bool reader;
    bool network;
  } cases[] = {
      {"local disk, nobody beside the log", false, false},
      {"local disk, a reader beside the log", true, false},
      {"network file system refusing every lease, a reader beside the log", true, true},
  };
  std::printf("200 lines of one run, median of %d (the whole run in brackets)\n", repetitions);
  for (const auto& c : cases) {
    std::optional<hvx::testsupport::EmulatedMachine> machine;
    if (c.network) machine.emplace(hvx::testsupport::kNoLeaseMachines[0]);   // NFS version 4, no delegation
    std::vector<double> smallLines, smallRuns, largeLines, largeRuns;
    for (int n = 0; n < repetitions; ++n) {
      const Timing s = oneRun(log, small, c.reader);
      const Timing l = oneRun(log, large, c.reader);
      smallLines.push_back(s.lines);
      smallRuns.push_back(s.run);
      largeLines.push_back(l.lines);
      largeRuns.push_back(l.run);
    }
    const double sl = median(smallLines), sr = median(smallRuns), ll = median(largeLines), lr = median(largeRuns);
    std::printf("%-68s small log %.4f s (%.4f s), 4 MiB log %.4f s (%.4f s): %.2fx (%.2fx)\n", c.what, sl, sr, ll, lr,
                ll / sl, lr / sr);
  }
  ::unlink(log.c_str());
  return 0;
}
