#pragma once
// A run of the batch log killed midway, as a program killed, crashed or without power leaves it:
// a child process begins a run of the log, writes its lines and ends at once, without the run's
// end. The test's own process keeps no run open.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testlib/log/log_file.h"

namespace hvx::testsupport {

// True when the child began the run, wrote every line and ended as told.
inline bool killedBatchLogRun(const std::string& log, hvxtest::BatchLogUse use, const std::vector<std::string>& lines) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    hvxtest::BatchLogRun run;
    bool ok = !run.begin(log, use);
    for (const std::string& line : lines) ok = ok && run.line(line);
    ::_exit(ok ? 0 : 1);   // no end, and no destructor runs
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hvx::testsupport
