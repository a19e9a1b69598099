#include "cputest/fault_guard.h"

#include <pthread.h>

#include <csignal>
#include <cstdint>

#include "cputest/fault_signals.h"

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

// The calling thread's signal mask from before its outermost scope, put back exactly at its end.
thread_local sigset_t tCallerMask;
// Which of the four fault signals that mask blocked, for the handler (bit = signal number).
constinit thread_local unsigned tCallerBlocked HVX_FAULT_GUARD_TLS = 0;
thread_local CallerFpu tCallerFpu;

// A fault of an instruction in a guarded stretch of this thread lands there; anything else
// (another thread's fault, a fault outside a stretch, a signal a program sent) is passed on.
// The handler runs on the faulting thread's stack (or the alternate stack the program gave that
// thread), so the jump simply abandons the signal frame below the landing; SA_NODEFER left the
// signal unblocked, so the mask needs no restoring after the jump.
void onProcessorFault(int signal, siginfo_t* info, void* context) {
  if (tLanding && detail::isProcessorFault(signal, info)) std::longjmp(*tLanding, 1);
  detail::passOnFault(signal, info, context, (tCallerBlocked >> signal) & 1u);
}

const sigset_t& faultSignalSet() {
  static const sigset_t set = [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : detail::kFaultSignals) sigaddset(&signals, signal);
    return signals;
  }();
  return set;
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
  detail::takeOverFaultSignals(onProcessorFault);
  // A synchronous signal that is blocked ends the process whatever its handler, so the four are
  // unblocked for the call. Until the caller's mask is known, a signal sent meanwhile is taken
  // for one the caller blocked: at worst it waits for the end of the call.
  tCallerBlocked = ~0u;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pthread_sigmask(SIG_UNBLOCK, &faultSignalSet(), &tCallerMask);
  tCallerBlocked = detail::faultSignalBits(tCallerMask);
}

FaultGuardScope::~FaultGuardScope() {
  if (--tScopeDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &tCallerMask, nullptr);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tCallerBlocked = 0;
  detail::giveBackFaultSignals(onProcessorFault);
  leaveLibraryFpu(tCallerFpu);
  detail::resendDeferredSignals();
}

void detail::recoverFromFault() { resetLibraryFpu(); }

}  // namespace hvx::cpu
