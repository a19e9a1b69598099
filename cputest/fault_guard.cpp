#include "cputest/fault_guard.h"

#include <csignal>
#include <cstdint>
#include <mutex>

namespace hvx::cpu {

constinit thread_local detail::Landing* detail::tLanding HVX_FAULT_GUARD_TLS = nullptr;
constinit thread_local int detail::tScopeDepth HVX_FAULT_GUARD_TLS = 0;

namespace {

using detail::tLanding;
using detail::tScopeDepth;

struct FpuControl {
  uint16_t x87 = 0;
  uint32_t sse = 0;
};

thread_local sigset_t tPreviousMask;
// The caller's control words, saved when the outermost scope began: kernels keep them, so a
// fault anywhere in the scope goes back to them.
thread_local FpuControl tScopeFpu;

// The handlers are process-wide: installed by the first scope of any thread, put back by the
// last.
std::mutex g_handlersMutex;
int g_activeScopes = 0;
struct sigaction g_previousFpe {}, g_previousIll {};

void onProcessorFault(int signal, siginfo_t*, void*) {
  // The jump keeps the signal mask as it is: SA_NODEFER leaves the signal unblocked while
  // the handler runs, so nothing needs restoring after it. The handler runs on the faulting
  // thread's own stack, so the jump simply abandons the signal frame below the landing.
  if (tLanding) __builtin_longjmp(*tLanding, 1);
  // A fault outside a guarded kernel (another thread): let the default action take it when
  // the instruction is retried.
  std::signal(signal, SIG_DFL);
}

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

FaultGuardScope::FaultGuardScope() {
  if (tScopeDepth++ > 0) return;
  tScopeFpu = saveFpuControl();
  {
    std::lock_guard lock(g_handlersMutex);
    if (g_activeScopes++ == 0) {
      struct sigaction action {};
      action.sa_sigaction = onProcessorFault;
      action.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigemptyset(&action.sa_mask);
      sigaction(SIGFPE, &action, &g_previousFpe);
      sigaction(SIGILL, &action, &g_previousIll);
    }
  }
  // A synchronous signal that is blocked kills the process; make sure ours can arrive.
  sigset_t faults;
  sigemptyset(&faults);
  sigaddset(&faults, SIGFPE);
  sigaddset(&faults, SIGILL);
  pthread_sigmask(SIG_UNBLOCK, &faults, &tPreviousMask);
}

FaultGuardScope::~FaultGuardScope() {
  if (--tScopeDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &tPreviousMask, nullptr);
  std::lock_guard lock(g_handlersMutex);
  if (--g_activeScopes == 0) {
    sigaction(SIGILL, &g_previousIll, nullptr);
    sigaction(SIGFPE, &g_previousFpe, nullptr);
  }
}

void detail::recoverFromFault() { resetFpuControl(tScopeFpu); }

}  // namespace hvx::cpu
