/*
 * Holds one process-wide 64-bit verdict, created at first use, and resets it.
 */
#include "testlib/testers/processor/test64_verdict.h"

namespace hvxtest {

Test64BitVerdict& test64BitVerdict() {
  static Test64BitVerdict verdict;
  return verdict;
}

void ForgetTest64BitVerdictForTesting() { test64BitVerdict() = {}; }

}  // namespace hvxtest
