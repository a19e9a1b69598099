// CProcessor::Test: one standard kind over the chosen cores and passes.
#include <string>

#include "runtime/numeric.h"
#include "testlib/testers/processor/core_affinity.h"
#include "testlib/testers/processor/cprocessor.h"
#include "testlib/testers/processor/standard_kinds.h"

namespace hvxtest {
namespace {

// The check for pause and abort comes every this many passes of a core.
constexpr int32_t kPassesPerCheck = 100;

std::string CoreLabel(const std::string& name, int32_t core) {
  return name + " (Core " + std::to_string(core) + ")";
}

// (i × passes + p) × 100 / (passes × lCores), rounded half to even. The products are taken in
// 64 bits: pass counts and core counts whose product leaves 32 bits still give a true percent.
int32_t Progress(int32_t i, int32_t p, int32_t passes, int32_t lCores) {
  const int64_t done = int64_t{i} * passes + p;
  const int64_t all = int64_t{passes} * lCores;
  return static_cast<int32_t>(hvx::roundHalfEven(static_cast<double>(done) * 100.0 / static_cast<double>(all)));
}

}  // namespace

std::string WrongResultText(int32_t core) {
  return "core " + std::to_string(core) + " gave a result other than the one expected";
}

bool CProcessor::Test(int32_t lngTestType, int32_t lngCPURepeatTestsNo, int32_t lCores,
                      std::vector<uint8_t>& CoreMask) {
  const int32_t passes = lngCPURepeatTestsNo;
  CoreAffinity affinity;
  std::string name;
  try {
    OpenTestLog();
    StandardKindRun kind(lngTestType, passes);
    name = kind.Name();
    RaiseTestStatusInformation(name, "", "", 0);
    affinity.Save();

    for (int32_t i = 0; i < lCores; ++i) {
      // An abort ends the whole run: no later core starts.
      if (AbortFlag()) break;
      if (static_cast<size_t>(i) >= CoreMask.size())
        throw hvx::RuntimeError(hvx::kErrSubscript);  // the mask names fewer cores than lCores
      if (CoreMask[static_cast<size_t>(i)] != 1) continue;
      const int32_t core = i + 1;
      const std::string label = CoreLabel(name, core);
      affinity.PinTo(core);

      for (int32_t p = 1; p <= passes; ++p) {
        const int32_t progress = Progress(i, p, passes, lCores);
        std::string tail;
        const PassOutcome outcome = kind.RunPass(
            p, [&](const std::string& parameters) { RaiseTestStatusInformation(label, parameters, "", progress); },
            tail);
        if (outcome == PassOutcome::Failed) {
          RaiseTestStatusInformation(label, "", name + tail, -1);
          RaiseLogComment(label + tail);
          return TakeTestErrorEnd(name, {0, WrongResultText(core)}, affinity);
        }
        if (outcome == PassOutcome::NoCapability) {
          RaiseLogComment(label + "  aborted. 64 bits registers not supported by CPU or Windows 64 not available");
          RaiseTestCompletion(label, TESTRES_ABORTED);
          affinity.RestoreOrRaise();
          return false;
        }
        if (p % kPassesPerCheck == 0 && CheckPauseAbortAtStep()) break;
        if (AbortFlag()) break;
      }
    }

    affinity.RestoreOrRaise();
    RaiseTestStatusInformation("", "", "", 100);
    RaiseTestCompletion(name, AbortFlag() ? TESTRES_ABORTED : TESTRES_OK);
    return true;
  } catch (...) {
    return TakeTestErrorEnd(name, hvx::currentErrorInfo(), affinity);
  }
}

bool CProcessor::CheckPauseAbortAtStep() {
  if (AbortFlag()) {
    if (CreateLog() && TestLog()) TestLog()->EndTest(TESTRES_ABORTED);
    return true;
  }
  return PollPauseAbort();
}

bool CProcessor::TakeTestErrorEnd(const std::string& name, const hvx::ErrorInfo& error, CoreAffinity& affinity) {
  RecordError("Test", error);
  RaiseTestCompletion(name, TESTRES_ERROR);
  RaiseTestStatusInformation("", "", GetEntireErrorDescription(), -1);
  affinity.RestoreQuietly();
  return false;
}

}  // namespace hvxtest
