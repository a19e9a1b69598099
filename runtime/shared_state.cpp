#include "runtime/shared_state.h"

#include <dlfcn.h>

#include "runtime/export.h"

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
