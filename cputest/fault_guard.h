#pragma once
// The backstop behind the operand checks: a kernel runs with its processor faults caught (divide
// error SIGFPE, invalid instruction SIGILL, access violation SIGSEGV and SIGBUS), so a fault
// that slipped past the checks ends the kernel instead of the program. Only faults of a guarded
// stretch's own instructions are taken; every other such signal goes where it would have gone
// without the library (fault_signals.h). The handlers are installed by the first scope of the
// process (a FaultGuardScope, one per export call) and stay for the process's life; a
// scope itself costs one change of the thread's signal mask, two when the thread had blocked
// the fault signals, and holds no lock, so a child forked at any moment finds nothing held.
// Inside a scope the library works with every floating-point exception masked, whatever the
// caller chose, and the caller's x87 and SSE state comes back exactly when the scope ends;
// after a fault the units start afresh. Not for use in a signal handler.

#include <atomic>
#include <csetjmp>
#include <cstdint>

namespace hvx::cpu {

enum class GuardOutcome { Completed, Faulted };

// While one is alive on a thread, the four fault signals are caught and unblocked there (the
// thread's mask comes back exactly at the end) and the floating-point units run with exceptions
// masked. Scopes nest (the outermost one does the work) and may be alive on several threads at
// once.
class FaultGuardScope {
 public:
  FaultGuardScope();
  ~FaultGuardScope();
  FaultGuardScope(const FaultGuardScope&) = delete;
  FaultGuardScope& operator=(const FaultGuardScope&) = delete;

 private:
  // The caller's whole x87 environment (control, status with its exception flags, tags) as
  // FNSTENV stores it, and its SSE control and status register; kept by the outermost scope.
  alignas(4) unsigned char callerX87_[28];
  uint32_t callerSse_ = 0;
  bool outermost_;
};

namespace detail {

// The landing of the innermost guarded stretch running on this thread. It is set by the C
// library's _setjmp, an outside call that the compiler must treat as returning twice, so the
// landing survives whatever the optimiser inlines or proves (link-time optimisation included):
// a kernel that is nothing but instructions still has its way back. The signal mask is not
// saved; the handler leaves it as it was (see fault_guard.cpp). The thread-local variables the
// handler reads use the initial-exec model: an access is one load relative to the thread
// pointer instead of a call into the dynamic loader (which may allocate, and so must not run
// in a signal handler), also inside the shared library.
using Landing = std::jmp_buf;
#define HVX_FAULT_GUARD_TLS __attribute__((tls_model("initial-exec"), visibility("hidden")))
extern constinit thread_local Landing* tLanding HVX_FAULT_GUARD_TLS;
extern constinit thread_local int tScopeDepth HVX_FAULT_GUARD_TLS;

// After a fault: the x87 and SSE units started afresh with the library's control words.
void recoverFromFault();

// One guarded stretch inside a scope: a landing, the kernel, the landing taken down. Never
// inlined, so the landing's frame is this small one and the kernel is inlined here instead.
template <class F>
__attribute__((noinline)) GuardOutcome runInScope(F& kernel) {
  Landing landing;
  Landing* const outer = tLanding;
  if (_setjmp(landing) == 0) {
    tLanding = &landing;
    // The handler reads tLanding while the kernel runs: without the fences a kernel that is
    // nothing but instructions lets the compiler drop the first store as overwritten.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    kernel();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tLanding = outer;
    return GuardOutcome::Completed;
  }
  tLanding = outer;
  recoverFromFault();
  return GuardOutcome::Faulted;
}

}  // namespace detail

// Runs the kernel under the current scope (or a scope of its own when there is none). Guarded
// stretches nest: a fault lands in the innermost one. The kernel must not own objects with
// destructors: a fault leaves it by a non-local jump.
template <class F>
GuardOutcome runGuarded(F& kernel) {
  if (detail::tScopeDepth > 0) return detail::runInScope(kernel);
  const FaultGuardScope scope;   // a check run on its own
  return detail::runInScope(kernel);
}

}  // namespace hvx::cpu
