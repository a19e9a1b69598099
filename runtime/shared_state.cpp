#include "runtime/shared_state.h"

#include <dlfcn.h>

#include "runtime/export.h"
#include "runtime/process_wide.h"

namespace {

hvx::detail::SharedState& ownState() {
  static auto* state = new hvx::detail::SharedState;  // never destroyed: other modules may use it at exit
  return *state;
}

}  // namespace

// The name carries a layout version: copies built from a different layout never meet.
HVX_EXTERN_C void* hvx_runtime_shared_state_v1() { return &ownState(); }

namespace hvx::detail {

SharedState& sharedState() {
  static SharedState* chosen = [] {
    using Entry = void* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "hvx_runtime_shared_state_v1"));
    return entry ? static_cast<SharedState*>(entry()) : &ownState();
  }();
  return *chosen;
}

}  // namespace hvx::detail

namespace hvx {

std::atomic<void*>& processSlot(std::string_view name) {
  detail::SharedState& state = detail::sharedState();
  std::lock_guard lock(state.slotsMutex);
  auto slot = state.slots.find(name);
  if (slot == state.slots.end())
    slot = state.slots.emplace(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple(nullptr)).first;
  return slot->second;
}

}  // namespace hvx
