#pragma once
// The backstop behind the operand checks: a kernel runs with SIGFPE and SIGILL caught, so a
// processor exception that slipped past the checks ends the kernel instead of the program.
// The handlers are installed only for the duration of the call and the previous ones are put
// back afterwards; after a fault the x87 and SSE control state is reset to what it was.

namespace hvx::cpu {

enum class GuardOutcome { Completed, Faulted };

// Runs kernel(context). The kernel must not own objects with destructors: a fault leaves it
// by a non-local jump.
GuardOutcome runWithFaultBackstop(void (*kernel)(void*), void* context);

template <class F>
GuardOutcome runGuarded(F& f) {
  return runWithFaultBackstop([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

}  // namespace hvx::cpu
