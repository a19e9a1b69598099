#pragma once
// The exports of HalvexCPU the processor tester calls, bound by name at their first call.
// A missing library or export raises run-time error 53 or 453 in the caller.
#include <cstdint>

#include "runtime/native_binding.h"

namespace hvxtest::halvex_cpu {

constexpr const char* kLibrary = "HalvexCPU";

// One export of HalvexCPU, bound at its first call through this holder and kept by it, so a
// loop that calls one kernel many times looks it up once.
template <typename Signature>
class HeldCall;

template <typename R, typename... Args>
class HeldCall<R(Args...)> {
 public:
  explicit HeldCall(const char* function = nullptr) : function_(function) {}
  R operator()(Args... args) {
    if (!bound_) bound_ = reinterpret_cast<R (*)(Args...)>(hvx::NativeLibrary::symbol(kLibrary, function_));
    return bound_(args...);
  }

 private:
  const char* function_;
  R (*bound_)(Args...) = nullptr;
};

int32_t GetCurrentState();
int32_t SetCore(int32_t core);
int32_t RestoreSystemAffinity(int32_t affinityHandle);
int32_t Suports64BitsRegisters();
int32_t IsWin64();

int32_t Test16BitsRegisters(int32_t value, int32_t registerMask);
int32_t Test32BitsRegisters(int32_t value, int32_t registerMask);
int32_t Test64BitsRegisters(int32_t value, int32_t registerMask);
int32_t TestMMXRegisters(int32_t value, int32_t registerMask);
int32_t Test16BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
int32_t Test32BitsMathOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
int32_t Test16BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
int32_t Test32BitsLogicalOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
int32_t TestMMXOps(int32_t value1, int32_t value2, int32_t registerPair, int32_t operations);
int32_t TestSSSE3Ops(int32_t value1, int32_t value2, int32_t operations);
int32_t TestFPUOps(double value1, double value2, int32_t operations);
int32_t TestStringOps(const char* string1, const char* string2, int32_t operations);

}  // namespace hvxtest::halvex_cpu
