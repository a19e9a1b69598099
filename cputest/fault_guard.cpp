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

// The library's own floating-point state: every exception masked, round to nearest, no
// flushing of tiny values. x87: 64-bit precision (each x87 kernel sets its own precision).
constexpr uint16_t kLibraryX87Control = 0x037F;
constexpr uint32_t kLibrarySseControl = 0x1F80;

// The caller's whole x87 environment (control, status with its exception flags, tags) as
// FNSTENV stores it, and its SSE control and status register.
struct CallerFpu {
  alignas(4) unsigned char x87[28];
  uint32_t sse = 0;
};

thread_local sigset_t tPreviousMask;
thread_local CallerFpu tCallerFpu;

// The handlers are process-wide: installed by the first scope of any thread, put back by the
// last.
std::mutex g_handlersMutex;
int g_activeScopes = 0;
struct sigaction g_previousFpe {}, g_previousIll {};

void onProcessorFault(int signal, siginfo_t*, void*) {
  // SA_NODEFER leaves the signal unblocked while the handler runs, so the jump keeps the signal
  // mask as it is and nothing needs restoring after it. The handler runs on the faulting
  // thread's own stack, so the jump simply abandons the signal frame below the landing.
  if (tLanding) std::longjmp(*tLanding, 1);
  // A fault outside a guarded stretch (another thread): let the default action take it when
  // the instruction is retried.
  std::signal(signal, SIG_DFL);
}

// Keeps the caller's state and switches to the library's. FNSTENV itself masks every x87
// exception, so no pending flag of the caller's can trap in between.
void enterLibraryFpu(CallerFpu& caller) {
  asm volatile("fnstenv %0\n\tstmxcsr %1" : "=m"(caller.x87), "=m"(caller.sse));
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(kLibraryX87Control), "m"(kLibrarySseControl) : "memory");
}

// Exactly the caller's state again. The flags the library raised go with its own state: the
// caller's status word comes back as it was, so an exception the caller unmasked cannot be
// left pending by the library's work.
void leaveLibraryFpu(const CallerFpu& caller) {
  asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(caller.x87), "m"(caller.sse) : "memory");
}

// A kernel that faulted may have left values on the x87 stack, MMX state in use or exception
// flags raised: start the units afresh with the library's control words.
void resetLibraryFpu() {
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(kLibraryX87Control), "m"(kLibrarySseControl)
               : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory");
}

}  // namespace

FaultGuardScope::FaultGuardScope() {
  if (tScopeDepth++ > 0) return;
  enterLibraryFpu(tCallerFpu);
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
  {
    std::lock_guard lock(g_handlersMutex);
    if (--g_activeScopes == 0) {
      sigaction(SIGILL, &g_previousIll, nullptr);
      sigaction(SIGFPE, &g_previousFpe, nullptr);
    }
  }
  leaveLibraryFpu(tCallerFpu);
}

void detail::recoverFromFault() { resetLibraryFpu(); }

}  // namespace hvx::cpu
