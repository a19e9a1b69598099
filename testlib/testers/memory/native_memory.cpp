/*
 * Fetches HalvexMem's last error text by name and returns it as a std::string.
 */
#include "testlib/testers/memory/native_memory.h"

#include <cstdlib>

namespace hvxtest::memory_native {

std::string MemGetLastErrorDescription() {
  static const hvx::NativeFunction<char*()> fn(kHalvexMem, "HVX_MEMGetLastErrorDescription");
  char* text = fn();
  if (text == nullptr) return {};
  std::string value(text);
  // The text is copied into value before the library's buffer is freed.
  std::free(text);
  return value;
}

}  // namespace hvxtest::memory_native
