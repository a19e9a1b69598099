#pragma once
// A stand-in for libHalvexCPU.so that journals every call and answers as a test scripts it.
// The test program links it and points the binding of "HalvexCPU" at the same file, so the
// tester and the test share one instance.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake_cpu {

struct Control {
  // Calls in order, e.g. "SetCore(2)", "Test16BitsRegisters(0, 15)"; tests add their events.
  std::vector<std::string> journal;
  int32_t stateHandle = 7;                           // what GetCurrentState returns
  std::function<int32_t(int32_t core)> setCore;      // default: 1
  int32_t restoreResult = 1;
  int32_t supports64 = 1;
  int32_t isWin64 = 1;
  // Answer of a kernel call, given its journal line; default 1 (agreed).
  std::function<int32_t(const std::string& call)> kernel;
  int kernelCalls = 0;
};

__attribute__((visibility("default"))) Control& control();
// Back to a fresh Control.
__attribute__((visibility("default"))) void reset();

}  // namespace fake_cpu
