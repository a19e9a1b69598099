#pragma once
// The process's processor affinity over one run of the processor tester: the state saved at
// the start, the pin to one core at a time, and the return to the saved state at every end.
#include <cstdint>

namespace hvxtest {

class CoreAffinity {
 public:
  // Saves the state HalvexCPU will put back. A handle of 0 means it could not be saved;
  // pinning is then refused, since nothing could undo it.
  void Save();
  // Pins the process to core `core` (counted from 1, as the library counts). Raises a
  // run-time error when no state was saved or the library refuses the core, so a test never
  // runs under a core label on another core.
  void PinTo(int32_t core);
  // Puts the saved state back; false when the library refuses it. Nothing to put back is
  // success.
  bool Restore();
  // For the ends of a run that are already reporting an error: never raises.
  void RestoreQuietly() noexcept;
  // Restore, raising a run-time error when the process is left pinned.
  void RestoreOrRaise();

 private:
  int32_t handle_ = 0;
};

}  // namespace hvxtest
