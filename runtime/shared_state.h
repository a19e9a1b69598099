#pragma once
// Internal to the run-time library: the state that must be one per process.
//
// hvx_runtime is a static library linked into every deliverable and program, and symbols are
// hidden by default, so each module holds its own copy of the run-time code. The clock
// replacement, the random sequence and the binding overrides must still be one per process:
// a test program that injects a clock or a fake library has to reach the copy inside
// libHVXTest.so too. Each copy exports one C entry point, hvx_runtime_shared_state_v1, and
// every copy uses the state of the first module in the process's global lookup order that
// exports it (the program itself or a library linked at start-up), so all copies agree.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "runtime/clock.h"

namespace hvx::detail {

struct SharedState {
  // Clock: the replacement that setClock installed, or null for the system clock.
  std::atomic<IClock*> clockReplacement{nullptr};

  // Random sequence.
  std::mutex randomMutex;
  std::mt19937 randomEngine{0x48565852u};  // a fixed start until the program seeds it

  // Native binding: library name -> path of a fake. The generation changes with every
  // change of the overrides, so each module's copy knows to forget what it bound before.
  std::mutex bindingMutex;
  std::map<std::string, std::string> bindingOverrides;
  uint64_t bindingGeneration = 0;

  // Named pointer slots of processSlot(); map nodes never move, so references stay valid.
  std::mutex slotsMutex;
  std::map<std::string, std::atomic<void*>, std::less<>> slots;
};

SharedState& sharedState();

}  // namespace hvx::detail
