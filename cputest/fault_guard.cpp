#include "cputest/fault_guard.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "cputest/fault_signals.h"
#include "cputest/library_code.h"

namespace hvx::cpu {

constinit thread_local detail::Landing* detail::tLanding HVX_FAULT_GUARD_TLS = nullptr;
constinit thread_local int detail::tScopeDepth HVX_FAULT_GUARD_TLS = 0;

namespace {

using detail::kFaultSignalBits;
using detail::tLanding;
using detail::tScopeDepth;

// The library's own floating-point state: every exception masked, round to nearest, no
// flushing of tiny values. x87: 64-bit precision (each x87 kernel sets its own precision).
constexpr uint16_t kLibraryX87Control = 0x037F;
constexpr uint32_t kLibrarySseControl = 0x1F80;

// The calling thread's signal mask from before its outermost scope, as the kernel wrote it while
// unblocking the fault signals (bit signal - 1), or kMaskNotKnown. The kernel never reports
// SIGKILL as blocked, so a mask with that bit is not one it wrote: outside a scope, and inside
// one until the unblocking system call has returned, the thread runs with its caller's own mask.
constexpr uint64_t kMaskNotKnown = 1ull << (SIGKILL - 1);
constinit thread_local uint64_t tCallerMask HVX_FAULT_GUARD_TLS = kMaskNotKnown;

// Whether the caller had blocked `signal` before this thread's scope unblocked it. The handler
// only runs for a signal the thread's mask let through: while that mask is the caller's own
// (the mask is not known yet, or no scope runs), the caller did not block it.
bool blockedByCaller(int signal) {
  const uint64_t mask = tCallerMask;
  return (mask & kMaskNotKnown) == 0 && ((mask >> (signal - 1)) & 1u) != 0;
}

// A fault of the library's own instruction in a guarded stretch of this thread lands there;
// anything else (another thread's fault, a fault outside a stretch, a fault of a program's
// handler that interrupted a stretch, a signal a program sent) is passed on. The handler runs
// on the faulting thread's stack (or the alternate stack the program gave that thread), so the
// jump simply abandons the signal frame below the landing; SA_NODEFER left the signal
// unblocked, so the mask needs no restoring after the jump.
void onProcessorFault(int signal, siginfo_t* info, void* context) {
  if (tLanding && detail::isProcessorFault(signal, info) && detail::interruptedLibraryCode(context)) {
    std::longjmp(*tLanding, 1);
  }
  detail::passOnFault(signal, info, context, blockedByCaller(signal));
}

// One system call, straight to the kernel with its own 8-byte mask: it unblocks the four and
// reports the caller's mask in the same step.
void unblockFaultSignalsForTheCall() {
  tCallerMask = kMaskNotKnown;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, &kFaultSignalBits, &tCallerMask, sizeof(uint64_t));
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The caller's own mask again; a system call only when the call had to change it.
void restoreCallerMask() {
  if (tCallerMask & kFaultSignalBits) syscall(SYS_rt_sigprocmask, SIG_SETMASK, &tCallerMask, nullptr, sizeof(uint64_t));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tCallerMask = kMaskNotKnown;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Keeps the caller's state and switches to the library's. FNSTENV itself masks every x87
// exception, so no pending flag of the caller's can trap in between.
void enterLibraryFpu(unsigned char (&x87)[28], uint32_t& sse) {
  asm volatile("fnstenv %0\n\tstmxcsr %1" : "=m"(x87), "=m"(sse));
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(kLibraryX87Control), "m"(kLibrarySseControl) : "memory");
}

// Exactly the caller's state again. The flags the library raised go with its own state: the
// caller's status word comes back as it was, so an exception the caller unmasked cannot be
// left pending by the library's work.
void leaveLibraryFpu(const unsigned char (&x87)[28], const uint32_t& sse) {
  asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(x87), "m"(sse) : "memory");
}

// A kernel that faulted may have left values on the x87 stack, MMX state in use or exception
// flags raised: start the units afresh with the library's control words.
void resetLibraryFpu() {
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(kLibraryX87Control), "m"(kLibrarySseControl)
               : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "memory");
}

}  // namespace

FaultGuardScope::FaultGuardScope() : outermost_(tScopeDepth++ == 0) {
  if (!outermost_) return;
  detail::takeFaultSignalsOnce(onProcessorFault);
  enterLibraryFpu(callerX87_, callerSse_);
  // A synchronous signal that is blocked ends the process whatever its handler, so the four are
  // unblocked for the call.
  unblockFaultSignalsForTheCall();
}

FaultGuardScope::~FaultGuardScope() {
  --tScopeDepth;
  if (!outermost_) return;
  restoreCallerMask();
  leaveLibraryFpu(callerX87_, callerSse_);
  detail::resendDeferredSignals();
}

void detail::recoverFromFault() { resetLibraryFpu(); }

}  // namespace hvx::cpu
