/*
 * Test helpers that read the library's last error. The heap description is copied into a
 * std::string and freed. lastError bundles code, description and failing function.
 */
#pragma once
// Reading the library's last error in tests.
#include <cstdlib>
#include <string>

#include "cputest/cpu_last_error.h"
#include "cputest/halvex_cpu.h"

namespace hvx::cpu::testing {

inline std::string lastErrorDescription() {
  char* text = HVX_CPUGetLastErrorDescription();
  // "<null>" marks a null description in failure output.
  std::string copy = text ? text : "<null>";
  std::free(text);
  return copy;
}

struct ErrorState {
  int32_t code;
  std::string description;
  std::string function;
};

inline ErrorState lastError() {
  return {HVX_CPUGetLastErrorCode(), lastErrorDescription(), cpuLastError().function()};
}

}  // namespace hvx::cpu::testing
