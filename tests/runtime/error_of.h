#pragma once
#include "runtime/error.h"

namespace hvx::testing {

// The run-time error number a call raises, or 0 when it returns normally.
template <typename F>
int errorOf(F&& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace hvx::testing
