#include "cputest/fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>

namespace hvx::cpu {

namespace {

thread_local sigjmp_buf* tLanding = nullptr;

void onProcessorFault(int signal, siginfo_t*, void*) {
  if (tLanding) siglongjmp(*tLanding, signal);
  // A fault outside a guarded kernel (another thread): let the default action take it when
  // the instruction is retried.
  std::signal(signal, SIG_DFL);
}

struct FpuControl {
  uint16_t x87 = 0;
  uint32_t sse = 0;
};

FpuControl saveFpuControl() {
  FpuControl state;
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(state.x87), "=m"(state.sse));
  return state;
}

// A kernel that faulted may have left values on the x87 stack, MMX state in use or
// exception flags raised: start the unit afresh with the caller's control words.
void resetFpuControl(const FpuControl& state) {
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(state.x87), "m"(state.sse) : "st", "st(1)",
               "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory");
}

}  // namespace

GuardOutcome runWithFaultBackstop(void (*kernel)(void*), void* context) {
  const FpuControl fpu = saveFpuControl();

  struct sigaction action {};
  action.sa_sigaction = onProcessorFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  struct sigaction previousFpe {}, previousIll {};
  sigaction(SIGFPE, &action, &previousFpe);
  sigaction(SIGILL, &action, &previousIll);

  // A synchronous signal that is blocked kills the process; make sure ours can arrive.
  sigset_t faults, previousMask;
  sigemptyset(&faults);
  sigaddset(&faults, SIGFPE);
  sigaddset(&faults, SIGILL);
  pthread_sigmask(SIG_UNBLOCK, &faults, &previousMask);

  sigjmp_buf landing;
  sigjmp_buf* const outer = tLanding;
  GuardOutcome outcome;
  if (sigsetjmp(landing, 1) == 0) {
    tLanding = &landing;
    kernel(context);
    outcome = GuardOutcome::Completed;
  } else {
    outcome = GuardOutcome::Faulted;
    resetFpuControl(fpu);
  }
  tLanding = outer;

  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(SIGILL, &previousIll, nullptr);
  sigaction(SIGFPE, &previousFpe, nullptr);
  return outcome;
}

}  // namespace hvx::cpu
