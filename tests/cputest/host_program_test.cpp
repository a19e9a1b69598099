// The processor library in a host program started afresh (host_program.cpp): what a call costs
// in system calls, a child forked while threads call makes its own call, an exit while threads'
// calls fault ends as asked, and a fault of the program's own signal handler reaches the
// program's handler without changing any verdict.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProgramEnd {
  bool exited = false;
  int code = -1;
  int signal = 0;
  bool killedAfterTheWait = false;
  std::string output;

  bool passed() const { return exited && code == 0; }
  std::string describe() const {
    std::string text = killedAfterTheWait ? "still running after the wait, killed"
                       : exited           ? "exited with status " + std::to_string(code)
                                          : "ended by signal " + std::to_string(signal);
    return text + "; printed: " + output;
  }
};

std::vector<char*> argumentsOf(std::vector<std::string>& words) {
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  return arguments;
}

void readStatus(ProgramEnd& end, int status) {
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Runs the host program with one scenario; a program that has not ended after a generous wait
// is killed, so a hang fails the case instead of blocking the suite.
ProgramEnd runHostProgram(std::vector<std::string> words) {
  words.insert(words.begin(), HVX_HOST_PROGRAM);
  std::vector<char*> arguments = argumentsOf(words);
  ProgramEnd end;
  int channel[2];
  if (pipe(channel) != 0) return end;
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], STDOUT_FILENO);
    close(channel[0]);
    execv(arguments[0], arguments.data());
    _exit(127);
  }
  close(channel[1]);
  std::thread reader([&] {
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) end.output.append(buffer, static_cast<size_t>(n));
      else if (errno != EINTR) break;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    end.killedAfterTheWait = true;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  reader.join();
  close(channel[0]);
  readStatus(end, status);
  return end;
}

// The system calls the host program makes between its two getppid calls, counted by tracing it.
struct SystemCallCount {
  bool traced = false;
  std::string whyNot;
  long signalRelated = 0;  // rt_sigaction and rt_sigprocmask
  long all = 0;
  ProgramEnd end;
};

SystemCallCount countSystemCalls(std::vector<std::string> words) {
  words.insert(words.begin(), HVX_HOST_PROGRAM);
  std::vector<char*> arguments = argumentsOf(words);
  SystemCallCount count;
  const pid_t child = fork();
  if (child == 0) {
    // A leak check at exit stops the process's threads by tracing them, which a traced process
    // cannot allow.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    execv(arguments[0], arguments.data());
    _exit(127);
  }
  int status = 0;
  // Stopped at its exec, or ended because tracing is not allowed here.
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    readStatus(count.end, status);
    count.whyNot = "this system does not let a test trace its child";
    return count;
  }
  count.traced = true;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int markers = 0, signalToPass = 0;
  bool entering = true;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, signalToPass);
    signalToPass = 0;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signalToPass = WSTOPSIG(status);  // a signal for the program: delivered as it came
      continue;
    }
    if (entering) {
      user_regs_struct registers {};
      ptrace(PTRACE_GETREGS, child, nullptr, &registers);
      const auto number = static_cast<long>(registers.orig_rax);
      if (number == SYS_getppid) {
        ++markers;
      } else if (markers == 1) {
        ++count.all;
        if (number == SYS_rt_sigaction || number == SYS_rt_sigprocmask) ++count.signalRelated;
      }
    }
    entering = !entering;
  }
  readStatus(count.end, status);
  if (markers != 2) count.whyNot = "the program did not reach both marks";
  return count;
}

// 10,000 calls of a thread that keeps the fault signals unblocked need at most one signal-related
// system call each (the mask for the call); a thread that blocked them, at most two (the mask
// for the call and its own mask back).
TEST(CpuHostProgram, ACallCostsAtMostTheSignalMaskChangesItNeeds) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    long mostPerCall;
  } const cases[] = {
      {"a thread with the fault signals unblocked", {"calls"}, 1},
      {"a thread that blocked the fault signals", {"calls", "blocked"}, 2},
  };
  constexpr long kCalls = 10000;
  for (const Case& c : cases) {
    const SystemCallCount count = countSystemCalls(c.words);
    if (!count.traced) GTEST_SKIP() << count.whyNot;
    ASSERT_TRUE(count.end.passed() && count.whyNot.empty()) << c.what << ": " << count.whyNot << "; " << count.end.describe();
    EXPECT_LE(count.signalRelated, c.mostPerCall * kCalls)
        << c.what << ": " << count.signalRelated << " signal-related system calls (" << count.all << " in all)";
  }
}

// A child forked while other threads are inside calls holds nothing of theirs: each of 100
// children makes its own call. Refused calls take the library's lock to keep the last error, so
// a fork finds it held unless the library's fork handlers wait for it and free it in the child.
TEST(CpuHostProgram, AChildForkedWhileThreadsCallMakesItsCall) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
  } const cases[] = {
      {"passing calls (no lock)", {"fork"}},
      {"refused calls (the lock for the last error)", {"fork", "refused"}},
  };
  for (const Case& c : cases) {
    const ProgramEnd end = runHostProgram(c.words);
    EXPECT_TRUE(end.passed()) << c.what << ": " << end.describe();
  }
}

// A process that ends by exit() while its other threads' calls fault ends as asked: the
// library's handler stays through the exit and lands every fault, in each of 200 exits.
TEST(CpuHostProgram, AnExitWhileOtherThreadsCallsFaultEndsAsAsked) {
  const ProgramEnd end = runHostProgram({"exit"});
  EXPECT_TRUE(end.passed()) << end.describe();
}

// The program's SIGUSR1 handler interrupts a thread inside calls and faults itself: the fault is
// the program's (its instruction is not the library's), reaches the program's SIGSEGV handler,
// and every export still answers 1.
TEST(CpuHostProgram, AFaultOfTheProgramsOwnHandlerReachesItAndNoVerdictChanges) {
  const ProgramEnd end = runHostProgram({"handler-fault"});
  EXPECT_TRUE(end.passed()) << end.describe();
}

}  // namespace
