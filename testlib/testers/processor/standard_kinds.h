#pragma once
// The twelve standard processor test kinds that CProcessor::Test runs over cores and passes:
// each kind's name, its table of operands built before the run, and what one pass sends to
// HalvexCPU, with the status and failure texts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testlib/testers/processor/halvex_cpu_calls.h"

namespace hvxtest {

enum class PassOutcome {
  Good,          // the kernel agreed (or the cached 64-bit verdict is a pass)
  Failed,        // the kernel reported a mismatch (or the cached 64-bit verdict is a failure)
  NoCapability,  // 64-bit kind only: the processor or the system lacks 64-bit registers
};

// One call of Test's kind: the operand table and the pass routine. A type that is not one of
// the twelve standard flags has an empty name, no table, and passes that do nothing.
class StandardKindRun {
 public:
  // Raises the pass's status with its parameters text.
  using StatusSink = std::function<void(const std::string& parameters)>;

  // Builds the table for `passes` passes (none for 0 or fewer); draws from the shared
  // random generator.
  StandardKindRun(int32_t lngTestType, int32_t passes);

  const std::string& Name() const { return name_; }
  bool IsStandard() const { return flag_ != 0; }

  // Runs pass p (from 1). On Failed, failureTail holds the text that follows the test name in
  // the failure status and the core label in the comment.
  PassOutcome RunPass(int32_t p, const StatusSink& status, std::string& failureTail);

 private:
  PassOutcome RunSixtyFourBitPass(int32_t p, const StatusSink& status, std::string& failureTail);

  using OneValueKernel = halvex_cpu::HeldCall<int32_t(int32_t, int32_t)>;
  using TwoValueKernel = halvex_cpu::HeldCall<int32_t(int32_t, int32_t, int32_t, int32_t)>;
  using Ssse3Kernel = halvex_cpu::HeldCall<int32_t(int32_t, int32_t, int32_t)>;
  using FpuKernel = halvex_cpu::HeldCall<int32_t(double, double, int32_t)>;
  using StringKernel = halvex_cpu::HeldCall<int32_t(const char*, const char*, int32_t)>;

  // The kind's kernel, looked up once per run at its first call.
  OneValueKernel oneValueKernel_;
  TwoValueKernel twoValueKernel_;
  Ssse3Kernel ssse3Kernel_;
  FpuKernel fpuKernel_;
  StringKernel stringKernel_;
  halvex_cpu::HeldCall<int32_t()> supports64_{"HVX_CPUSuports64BitsRegisters"};
  halvex_cpu::HeldCall<int32_t()> isWin64_{"HVX_CPUIsWin64"};

  int32_t flag_ = 0;
  std::string name_;
  std::vector<int32_t> values_;   // integer kinds
  std::vector<double> doubles_;   // floating-point kind
};

// 1 to 32 characters with codes 32 to 127, after re-seeding the shared generator from the
// system timer.
std::string RandomTestString();

}  // namespace hvxtest
