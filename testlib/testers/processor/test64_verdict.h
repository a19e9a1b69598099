#pragma once
// The verdict of the 64-bit register check, kept for the life of the loaded library and shared
// by every processor tester, so the check itself runs at most once per process.
#include "runtime/export.h"

namespace hvxtest {

struct Test64BitVerdict {
  bool blnTest64BitDone = false;
  bool blnTest64BitPassed = false;
};

Test64BitVerdict& test64BitVerdict();

// Tests only: forgets the verdict, as a fresh process would start.
HVX_EXPORT void ForgetTest64BitVerdictForTesting();

}  // namespace hvxtest
