// rewrite_race <folder> [tries] [--reader]: re-writes a batch log of the program's own `tries`
// times (5000 by default) in <folder>, while another process appends a user's line to it 0-300 µs
// after each re-write started, as a user's "echo ... >> log" would. With --reader the log is
// held open for reading meanwhile, as "tail -f" holds it. Counts the user's lines that are
// gone afterwards (lost), that were there before the re-write judged the log (refused, kept), and
// that came after the emptying (kept). The record of the logs written goes to <folder>/data.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "runtime/date.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string readAll(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char piece[65536];
  for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) > 0;) text.append(piece, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

// The user: waits for a delay in microseconds on `in`, lets it pass, appends its line, answers.
[[noreturn]] void user(int in, int out, const std::string& log) {
  for (int32_t delay, n = 0; ::read(in, &delay, sizeof delay) == sizeof delay; ++n) {
    const auto at = Clock::now() + std::chrono::microseconds(delay);
    while (Clock::now() < at) {
    }
    const std::string line = "Note " + std::to_string(n) + " by the user\r\n";
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const char done = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 1 : 0;
    if (fd >= 0) ::close(fd);
    if (::write(out, &done, 1) != 1) break;
  }
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [tries]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int tries = argc > 2 ? std::atoi(argv[2]) : 5000;
  const bool reader = argc > 3 && std::string(argv[3]) == "--reader";
  const std::string data = folder + "/data", log = folder + "/batch.txt";
  ::mkdir(data.c_str(), 0700);
  ::setenv("HVX_DATA_DIR", data.c_str(), 1);
  const hvx::DateTime at{2024, 3, 7, 14, 5, 9};
  const std::string row = hvxtest::sessionLogResultLine("Memory", "OK", at, at);

  int toUser[2], fromUser[2];
  if (::pipe(toUser) != 0 || ::pipe(fromUser) != 0) return 1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(toUser[1]);
    ::close(fromUser[0]);
    user(toUser[0], fromUser[1], log);
  }
  ::close(toUser[0]);
  ::close(fromUser[1]);

  std::mt19937 random(47);
  std::uniform_int_distribution<int32_t> delays(0, 300);
  int lost = 0, refused = 0, after = 0, notAppended = 0, failed = 0;
  const auto start = Clock::now();
  for (int n = 0; n < tries; ++n) {
    // A log the program wrote and the record vouches for.
    ::unlink(log.c_str());
    if (!hvxtest::appendBatchLogLine(log, row)) {
      ++failed;
      continue;
    }
    const int tail = reader ? ::open(log.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const int32_t delay = delays(random);
    if (::write(toUser[1], &delay, sizeof delay) != sizeof delay) return 1;
    std::string error;
    const bool emptied = hvxtest::emptyBatchLog(log, &error);
    char appended = 0;
    if (::read(fromUser[0], &appended, 1) != 1) return 1;
    if (tail >= 0) ::close(tail);
    const std::string line = "Note " + std::to_string(n) + " by the user\r\n";
    const std::string now = readAll(log);
    if (!appended) {
      ++notAppended;
    } else if (now.find(line) == std::string::npos) {
      ++lost;
    } else if (!emptied) {
      ++refused;
    } else {
      ++after;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(toUser[1]);
  ::waitpid(child, nullptr, 0);
  std::printf("%d re-writes in %s%s: %d user lines lost, %d kept by a refusal, %d kept after the emptying, "
              "%d not appended, %d logs not made (%.1f s)\n",
              tries, folder.c_str(), reader ? " (held open for reading)" : "", lost, refused, after, notAppended, failed,
              seconds);
  return 0;
}
