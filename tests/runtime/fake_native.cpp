// A stand-in native library with two flat exports.
#include <cstdint>

#include "runtime/export.h"

HVX_EXTERN_C int32_t HvxFake_Add(int32_t a, int32_t b) { return a + b; }
HVX_EXTERN_C int32_t HvxFake_Which() { return HVX_FAKE_WHICH; }
