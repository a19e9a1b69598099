// A program that uses the processor library as a host program does: linked against the shared
// library, started afresh for each scenario, so the library's first call happens here and the
// handlers the program installs before it are the ones the library finds. It prints what went
// wrong and exits with status 0 when everything held.
//
//   host_program calls [blocked]  the first call, getppid, 10,000 calls, getppid (a tracer
//                                 counts the system calls between the two getppid calls); with
//                                 "blocked" the thread blocks the four fault signals first
//   host_program fork [refused]   3 threads call while the main thread forks 100 children that
//                                 make one call each; with "refused" every call is refused, so
//                                 it takes the library's lock to keep the last error
//   host_program exit             200 children, each of which ends by exit() while 3 of its
//                                 threads keep making calls that fault (an unreadable string)
//   host_program handler-fault    the program's SIGUSR1 handler takes its own access violation
//                                 (recovering through the program's SIGSEGV handler) while the
//                                 interrupted thread makes export calls
#include <pthread.h>
#include <setjmp.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cputest/halvex_cpu.h"
#include "processor_faults.h"

namespace {

constexpr auto kGenerousWait = std::chrono::seconds(60);

constexpr int32_t kWrongParameter = 0x20000002;

bool healthyCall() { return HVX_CPUTestFPUOps(2.5, 4, 0x3FF) == 1; }

// No register chosen: refused, and the refusal is kept as the (process-wide) last error.
bool refusedCall() { return HVX_CPUTest32BitsRegisters(0x5A5AA5A5, 0) == 0; }

// A child has no other thread, so the last error it reads is its own call's.
bool refusedCallInChild() { return refusedCall() && HVX_CPUGetLastErrorCode() == kWrongParameter; }

// An unreadable string: the access violation lands in the call, which answers 0.
bool faultingCall() { return HVX_CPUTestStringOps(hvx::cpu::testing::kUnmapped, "abc", 1) == 0; }

// Waits for each child; one that has not ended by the deadline is taken for hung, killed and
// counted. Returns how many exited with status 0.
int waitForChildren(const std::vector<pid_t>& children, int& hung) {
  int made = 0;
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  for (pid_t child : children) {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ++hung;
    } else if (ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++made;
    } else if (ended == child && WIFSIGNALED(status)) {
      std::printf("a child ended by signal %d\n", WTERMSIG(status));
    }
  }
  return made;
}

int calls(bool blocked) {
  if (blocked) {
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal : {SIGFPE, SIGILL, SIGSEGV, SIGBUS}) sigaddset(&faults, signal);
    pthread_sigmask(SIG_BLOCK, &faults, nullptr);
  }
  int failed = healthyCall() ? 0 : 1;  // the first call installs what it needs
  syscall(SYS_getppid);
  for (int i = 0; i < 10000; ++i) failed += HVX_CPUTest32BitsRegisters(0x5A5AA5A5, 15) == 1 ? 0 : 1;
  syscall(SYS_getppid);
  if (failed) std::printf("%d calls failed\n", failed);
  return failed == 0 ? 0 : 1;
}

// While 3 threads call, 100 children are forked; each makes one call of the same kind.
int forkWhileThreadsCall(bool refused) {
  constexpr int kThreads = 3, kChildren = 100;
  bool (*const call)() = refused ? refusedCall : healthyCall;
  bool (*const callInChild)() = refused ? refusedCallInChild : healthyCall;
  std::atomic<bool> stop{false};
  std::atomic<int> started{0}, failedInParent{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&] {
      ++started;
      while (!stop) failedInParent += call() ? 0 : 1;
    });
  }
  while (started < kThreads) std::this_thread::yield();
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t child = fork();
    if (child == 0) _exit(callInChild() ? 0 : 1);
    if (child > 0) children.push_back(child);
  }
  int hung = 0;
  const int made = waitForChildren(children, hung);
  stop = true;
  for (auto& caller : callers) caller.join();
  std::printf("%d of %d children made their call, %d hung; %d calls failed in the parent\n", made, kChildren, hung,
              failedInParent.load());
  return made == kChildren && failedInParent == 0 ? 0 : 1;
}

// One child: 3 threads make faulting calls, and once each has had a fault answered as the
// call's fatal error the main thread ends the process by exit(), with the threads still calling.
[[noreturn]] void exitWhileThreadsFault() {
  constexpr int kThreads = 3;
  static std::atomic<int> answered{0}, wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    std::thread([] {
      for (bool first = true;; first = false) {
        if (!faultingCall()) ++wrong;
        if (first) ++answered;
      }
    }).detach();
  }
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (answered < kThreads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  std::exit(answered == kThreads && wrong == 0 ? 0 : 3);
}

int exitsWhileThreadsFault() {
  constexpr int kChildren = 200;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t child = fork();
    if (child == 0) exitWhileThreadsFault();
    if (child > 0) children.push_back(child);
  }
  int hung = 0;
  const int made = waitForChildren(children, hung);
  std::printf("%d of %d exits ended with status 0, %d hung\n", made, kChildren, hung);
  return made == kChildren ? 0 : 1;
}

// The program's own recovery: its SIGUSR1 handler reads a bad address, and its SIGSEGV handler
// jumps back into the SIGUSR1 handler.
thread_local sigjmp_buf tRecovery;
std::atomic<int> g_recovered{0};

void programSegvHandler(int) { siglongjmp(tRecovery, 1); }

void programUsr1Handler(int) {
  if (sigsetjmp(tRecovery, 1) == 0) {
    hvx::cpu::testing::readUnmapped();
    return;  // not reached: the read faults
  }
  g_recovered.fetch_add(1);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

int handlerTakesItsOwnFault() {
  constexpr int kSignals = 5000;
  install(SIGSEGV, programSegvHandler);  // before the library's first call
  install(SIGUSR1, programUsr1Handler);
  std::atomic<bool> stop{false};
  std::atomic<long> answeredZero{0}, made{0};
  std::thread caller([&] {
    while (!stop) {
      // Both the whole-call stretch and kernel stretches are interrupted.
      if (HVX_CPUTest32BitsRegisters(0x12345678, 15) != 1) ++answeredZero;
      if (!healthyCall()) ++answeredZero;
      made += 2;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  for (int sent = 0; sent < kSignals && std::chrono::steady_clock::now() < deadline; ++sent) {
    const int before = g_recovered.load();
    pthread_kill(caller.native_handle(), SIGUSR1);
    while (g_recovered.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  stop = true;
  caller.join();
  std::printf("%d of %d faults of the program's handler recovered; %ld of %ld calls answered 0\n", g_recovered.load(),
              kSignals, answeredZero.load(), made.load());
  return g_recovered == kSignals && answeredZero == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  const std::string option = argc > 2 ? argv[2] : "";
  if (scenario == "calls") return calls(option == "blocked");
  if (scenario == "fork") return forkWhileThreadsCall(option == "refused");
  if (scenario == "exit") return exitsWhileThreadsFault();
  if (scenario == "handler-fault") return handlerTakesItsOwnFault();
  std::fprintf(stderr, "usage: %s calls [blocked] | fork [refused] | exit | handler-fault\n", argv[0]);
  return 2;
}
