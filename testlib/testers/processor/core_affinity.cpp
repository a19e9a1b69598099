/*
 * Wraps the HalvexCPU affinity calls around one saved handle. Save must come before PinTo, which
 * refuses to pin without a handle, and both restore paths treat a zero handle as nothing to undo.
 */
#include "testlib/testers/processor/core_affinity.h"

#include <string>

#include "runtime/error.h"
#include "testlib/testers/processor/halvex_cpu_calls.h"

namespace hvxtest {

void CoreAffinity::Save() { handle_ = halvex_cpu::GetCurrentState(); }

void CoreAffinity::PinTo(int32_t core) {
  if (handle_ == 0)
    throw hvx::RuntimeError(hvx::kErrInvalidCall, "The processor affinity could not be saved; no core is pinned");
  if (halvex_cpu::SetCore(core) == 0)
    throw hvx::RuntimeError(hvx::kErrInvalidCall, "Core " + std::to_string(core) + " could not be selected");
}

bool CoreAffinity::Restore() {
  // A zero handle means PinTo always refused, so this object never pinned the process.
  if (handle_ == 0) return true;
  return halvex_cpu::RestoreSystemAffinity(handle_) != 0;
}

void CoreAffinity::RestoreQuietly() noexcept {
  try {
    Restore();
  } catch (...) {
    // The library could not be reached; the error being reported already says why.
  }
}

void CoreAffinity::RestoreOrRaise() {
  if (!Restore())
    throw hvx::RuntimeError(hvx::kErrInvalidCall, "The processor affinity could not be restored");
}

}  // namespace hvxtest
