// A shared library with its own copy of the run-time library, as every deliverable has,
// reporting what that copy sees.
#include <cstdint>

#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/export.h"
#include "runtime/native_binding.h"
#include "runtime/process_wide.h"
#include "runtime/random.h"

HVX_EXTERN_C int32_t HvxProbe_ClockYear() { return hvx::clock().now().year; }

HVX_EXTERN_C float HvxProbe_Rnd() { return hvx::rnd(); }

// The fake library's answer, or minus the run-time error number.
HVX_EXTERN_C int32_t HvxProbe_Which() {
  static hvx::NativeFunction<int32_t()> which("HvxFakeNative", "HvxFake_Which");
  try {
    return which();
  } catch (const hvx::RuntimeError& e) {
    return -e.number();
  }
}

HVX_EXTERN_C void* HvxProbe_Slot(const char* name) { return hvx::processSlot(name).load(); }
