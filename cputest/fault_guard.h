#pragma once
// The backstop behind the operand checks: a kernel runs with SIGFPE and SIGILL caught, so a
// processor exception that slipped past the checks ends the kernel instead of the program.
// The handlers are installed once for a stretch of checks (a FaultGuardScope, one per export
// call) and the previous ones are put back when it ends; each check costs only a jump target
// and the floating-point control words. After a fault the x87 and SSE control state is reset
// to what it was.

namespace hvx::cpu {

enum class GuardOutcome { Completed, Faulted };

// While one is alive on a thread, SIGFPE and SIGILL are caught and unblocked there. Scopes
// nest (the outermost one does the work) and may be alive on several threads at once.
class FaultGuardScope {
 public:
  FaultGuardScope();
  ~FaultGuardScope();
  FaultGuardScope(const FaultGuardScope&) = delete;
  FaultGuardScope& operator=(const FaultGuardScope&) = delete;
};

namespace detail {

// The landing of the check running on this thread: a frame address, a resume address and a
// stack pointer, as the compiler's own non-local goto keeps them. It saves nothing a check
// does not need (no signal mask, no pointer mangling), so setting one costs three stores. The
// thread-local variables use the initial-exec model: an access is one load relative to the
// thread pointer instead of a call into the dynamic loader, also inside the shared library.
using Landing = void* [5];
#define HVX_FAULT_GUARD_TLS __attribute__((tls_model("initial-exec"), visibility("hidden")))
extern constinit thread_local Landing* tLanding HVX_FAULT_GUARD_TLS;
extern constinit thread_local int tScopeDepth HVX_FAULT_GUARD_TLS;

// After a fault: the x87 and SSE units started afresh with the scope's control words.
void recoverFromFault();

// One check inside a scope: a landing, the kernel, the landing taken down. Never inlined: a
// function that sets a landing keeps every callee-saved register in its own frame, and the
// kernel is inlined here instead, so a check costs one call more than the bare kernel.
template <class F>
__attribute__((noinline)) GuardOutcome runInScope(F& kernel) {
  Landing landing;
  Landing* const outer = tLanding;
  if (__builtin_setjmp(landing) == 0) {
    tLanding = &landing;
    kernel();
    tLanding = outer;
    return GuardOutcome::Completed;
  }
  tLanding = outer;
  recoverFromFault();
  return GuardOutcome::Faulted;
}

}  // namespace detail

// Runs the kernel under the current scope (or a scope of its own when there is none). The
// kernel must not own objects with destructors: a fault leaves it by a non-local jump.
template <class F>
GuardOutcome runGuarded(F& kernel) {
  if (detail::tScopeDepth > 0) return detail::runInScope(kernel);
  const FaultGuardScope scope;   // a check run on its own
  return detail::runInScope(kernel);
}

}  // namespace hvx::cpu
