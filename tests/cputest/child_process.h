#pragma once
// A case that changes the process's signal dispositions, or that may end the process, runs in a
// child process of its own, so no other case meets what it did and a crash fails only that case.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace hvx::cpu::testing {

// How a child ended, and what it reported before.
struct ChildEnd {
  bool exited = false;  // ended by exit; otherwise by `signal`
  int code = -1;
  int signal = 0;
  std::string report;

  bool endedAlike(const ChildEnd& other) const {
    return exited == other.exited && code == other.code && signal == other.signal;
  }
  bool passed() const { return exited && code == 0 && report.empty(); }
  std::string describe() const {
    std::string text = exited ? "exited with status " + std::to_string(code) : "ended by signal " + std::to_string(signal);
    return report.empty() ? text : text + "; reported: " + report;
  }
};

enum class Output { Shown, Quiet };

// Runs `body` in a child process. The body returns what went wrong ("" when everything held);
// the child then exits with status 0 after an empty report, 1 otherwise, unless the body ended
// it first. A quiet child's standard error goes nowhere.
inline ChildEnd runInChild(Output output, const std::function<std::string()>& body) {
  ChildEnd end;
  int channel[2];
  if (::pipe(channel) != 0) {
    end.report = "no pipe";
    return end;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (output == Output::Quiet) {
      const int nowhere = ::open("/dev/null", O_WRONLY);
      if (nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    }
    const std::string report = body();
    size_t written = 0;
    while (written < report.size()) {
      const ssize_t n = ::write(channel[1], report.data() + written, report.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ::_exit(report.empty() ? 0 : 1);
  }
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    end.report = "no child";
    return end;
  }
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) end.report.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

inline ChildEnd runInChild(const std::function<std::string()>& body) { return runInChild(Output::Shown, body); }

}  // namespace hvx::cpu::testing
