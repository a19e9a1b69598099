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

// Runs kernel(context) under the current scope (or a scope of its own when there is none).
// The kernel must not own objects with destructors: a fault leaves it by a non-local jump.
GuardOutcome runWithFaultBackstop(void (*kernel)(void*), void* context);

template <class F>
GuardOutcome runGuarded(F& f) {
  return runWithFaultBackstop([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

}  // namespace hvx::cpu
