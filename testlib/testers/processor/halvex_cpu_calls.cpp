/*
 * Each function builds a binding to one named entry of kLibrary on every call and passes its
 * arguments straight through, returning the entry's 32-bit result unchanged. Query, OneValue and
 * TwoValues name the three shapes that most entries share, and the other entries spell out their
 * signature in place. Nothing here catches, so an error from the binding reaches the caller, which
 * is why CoreAffinity::RestoreQuietly catches everything.
 */
#include "testlib/testers/processor/halvex_cpu_calls.h"

#include "runtime/native_binding.h"

namespace hvxtest::halvex_cpu {
namespace {

// The signature fixes the C++ types the entry is called with; nothing here converts an argument
// before the call.
template <typename Signature>
using Bound = hvx::NativeFunction<Signature>;

using Query = int32_t();
using OneValue = int32_t(int32_t, int32_t);
using TwoValues = int32_t(int32_t, int32_t, int32_t, int32_t);

}  // namespace

int32_t GetCurrentState() { return Bound<Query>(kLibrary, "HVX_CPUGetCurrentState")(); }
int32_t SetCore(int32_t core) { return Bound<int32_t(int32_t)>(kLibrary, "HVX_CPUSetCore")(core); }
int32_t RestoreSystemAffinity(int32_t affinityHandle) {
  return Bound<int32_t(int32_t)>(kLibrary, "HVX_CPURestoreSystemAffinity")(affinityHandle);
}
// The entry is looked up by this exact text, spelling included, so the name must stay as written.
int32_t Suports64BitsRegisters() { return Bound<Query>(kLibrary, "HVX_CPUSuports64BitsRegisters")(); }
int32_t IsWin64() { return Bound<Query>(kLibrary, "HVX_CPUIsWin64")(); }

int32_t Test16BitsRegisters(int32_t value, int32_t registerMask) {
  return Bound<OneValue>(kLibrary, "HVX_CPUTest16BitsRegisters")(value, registerMask);
}
int32_t Test32BitsRegisters(int32_t value, int32_t registerMask) {
  return Bound<OneValue>(kLibrary, "HVX_CPUTest32BitsRegisters")(value, registerMask);
}
int32_t Test64BitsRegisters(int32_t value, int32_t registerMask) {
  return Bound<OneValue>(kLibrary, "HVX_CPUTest64BitsRegisters")(value, registerMask);
}
int32_t TestMMXRegisters(int32_t value, int32_t registerMask) {
  return Bound<OneValue>(kLibrary, "HVX_CPUTestMMXRegisters")(value, registerMask);
}
// The arguments go through in the caller's order: both values first, then the register pair, then
// the operations.
int32_t Test16BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return Bound<TwoValues>(kLibrary, "HVX_CPUTest16BitsMathOps")(value1, value2, registerPair, operations);
}
int32_t Test32BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return Bound<TwoValues>(kLibrary, "HVX_CPUTest32BitsMathOps")(value1, value2, registerPair, operations);
}
int32_t Test16BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return Bound<TwoValues>(kLibrary, "HVX_CPUTest16BitsLogicalOps")(value1, value2, registerPair, operations);
}
int32_t Test32BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return Bound<TwoValues>(kLibrary, "HVX_CPUTest32BitsLogicalOps")(value1, value2, registerPair, operations);
}
int32_t TestMMXOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations) {
  return Bound<TwoValues>(kLibrary, "HVX_CPUTestMMXOps")(value1, value2, registerPair, operations);
}
int32_t TestSSSE3Ops(int32_t value1, int32_t value2, int32_t operations) {
  return Bound<int32_t(int32_t, int32_t, int32_t)>(kLibrary, "HVX_CPUTestSSSE3Ops")(value1, value2, operations);
}
// This entry and TestStringOps are the only ones whose arguments are not all int32_t: these
// doubles go through as doubles.
int32_t TestFPUOps(double value1, double value2, int32_t operations) {
  return Bound<int32_t(double, double, int32_t)>(kLibrary, "HVX_CPUTestFPUOps")(value1, value2, operations);
}
// Only the pointers are handed over, so both strings must stay alive until the call returns.
int32_t TestStringOps(const char* string1, const char* string2, int32_t operations) {
  return Bound<int32_t(const char*, const char*, int32_t)>(kLibrary, "HVX_CPUTestStringOps")(string1, string2,
                                                                                            operations);
}

}  // namespace hvxtest::halvex_cpu
