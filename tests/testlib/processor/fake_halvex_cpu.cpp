/*
 * Exports C-linkage HVX_CPU functions that record every call as a text line in one shared Control
 * and answer from its fields or scripted callbacks. The state, core and capability functions push
 * their own line and return a field, or the setCore callback's result. Every test kernel goes
 * through Kernel, which builds the line with Line and Text, counts the call and lets the kernel
 * callback decide the answer. Control lives until the process ends, so tests call reset to start
 * each scenario fresh.
 */
#include "tests/testlib/processor/fake_halvex_cpu.h"

#include <cstdio>

// Unmangled names with default visibility, so each function can be found by its HVX_CPU name once
// the shared object is loaded.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake_cpu {

// A function-local static: built on first use and shared by every caller in this module.
Control& control() {
  static Control instance;
  return instance;
}

// Assigning a default Control empties the journal, clears both callbacks, zeroes kernelCalls and
// brings back the header's defaults.
void reset() { control() = Control{}; }

}  // namespace fake_cpu

namespace {

using fake_cpu::control;

std::string Text(int32_t v) { return std::to_string(v); }
std::string Text(double v) {
  char buffer[40];
  // %.17g prints enough digits to round-trip a double, so 0.1 appears as 0.10000000000000001; 40
  // bytes hold any such output.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}
// Strings are quoted as they are, with no escaping; a null pointer prints as bare null.
std::string Text(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

template <typename... Args>
std::string Line(const char* function, Args... args) {
  std::string line = function;
  line += '(';
  // Every argument after the first gets a ", " in front, so Line("SetCore", 2) gives "SetCore(2)".
  bool first = true;
  ((line += (first ? "" : ", ") + Text(args), first = false), ...);
  return line + ')';
}

template <typename... Args>
int32_t Kernel(const char* function, Args... args) {
  const std::string line = Line(function, args...);
  // The line is journaled and kernelCalls raised before the callback runs, so a callback that
  // reads kernelCalls sees this call already counted; with no callback the answer is 1.
  control().journal.push_back(line);
  ++control().kernelCalls;
  return control().kernel ? control().kernel(line) : 1;
}

}  // namespace

FAKE_EXPORT int32_t HVX_CPUGetCurrentState() {
  control().journal.push_back("GetCurrentState()");
  return control().stateHandle;
}
FAKE_EXPORT int32_t HVX_CPUSetCore(int32_t core) {
  control().journal.push_back(Line("SetCore", core));
  return control().setCore ? control().setCore(core) : 1;
}
FAKE_EXPORT int32_t HVX_CPURestoreSystemAffinity(int32_t handle) {
  control().journal.push_back(Line("RestoreSystemAffinity", handle));
  return control().restoreResult;
}
FAKE_EXPORT int32_t HVX_CPUSuports64BitsRegisters() {
  control().journal.push_back("Suports64BitsRegisters()");
  return control().supports64;
}
FAKE_EXPORT int32_t HVX_CPUIsWin64() {
  control().journal.push_back("IsWin64()");
  return control().isWin64;
}

FAKE_EXPORT int32_t HVX_CPUTest16BitsRegisters(int32_t v, int32_t m) { return Kernel("Test16BitsRegisters", v, m); }
FAKE_EXPORT int32_t HVX_CPUTest32BitsRegisters(int32_t v, int32_t m) { return Kernel("Test32BitsRegisters", v, m); }
FAKE_EXPORT int32_t HVX_CPUTest64BitsRegisters(int32_t v, int32_t m) { return Kernel("Test64BitsRegisters", v, m); }
FAKE_EXPORT int32_t HVX_CPUTestMMXRegisters(int32_t v, int32_t m) { return Kernel("TestMMXRegisters", v, m); }
FAKE_EXPORT int32_t HVX_CPUTest16BitsMathOps(int32_t a, int32_t b, int32_t r, int32_t o) {
  return Kernel("Test16BitsMathOps", a, b, r, o);
}
FAKE_EXPORT int32_t HVX_CPUTest32BitsMathOps(int32_t a, int32_t b, int32_t r, int32_t o) {
  return Kernel("Test32BitsMathOps", a, b, r, o);
}
FAKE_EXPORT int32_t HVX_CPUTest16BitsLogicalOps(int32_t a, int32_t b, int32_t r, int32_t o) {
  return Kernel("Test16BitsLogicalOps", a, b, r, o);
}
FAKE_EXPORT int32_t HVX_CPUTest32BitsLogicalOps(int32_t a, int32_t b, int32_t r, int32_t o) {
  return Kernel("Test32BitsLogicalOps", a, b, r, o);
}
FAKE_EXPORT int32_t HVX_CPUTestMMXOps(int32_t a, int32_t b, int32_t r, int32_t o) {
  return Kernel("TestMMXOps", a, b, r, o);
}
FAKE_EXPORT int32_t HVX_CPUTestSSSE3Ops(int32_t a, int32_t b, int32_t o) { return Kernel("TestSSSE3Ops", a, b, o); }
FAKE_EXPORT int32_t HVX_CPUTestFPUOps(double a, double b, int32_t o) { return Kernel("TestFPUOps", a, b, o); }
FAKE_EXPORT int32_t HVX_CPUTestStringOps(const char* s1, const char* s2, int32_t o) {
  return Kernel("TestStringOps", s1, s2, o);
}
