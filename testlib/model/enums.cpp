/*
 * Maps each test result value to its display text. TESTRES_OTHER and any unknown value fall
 * through to the empty string.
 */
#include "testlib/model/enums.h"

namespace hvxtest {

std::string ResultText(int32_t result) {
  switch (result) {
    case TESTRES_NOTSTARTED: return "Not started";
    case TESTRES_RUNNING: return "Running";
    case TESTRES_ERROR: return "Error";
    case TESTRES_OK: return "Passed";
    case TESTRES_PAUSED: return "Paused";
    case TESTRES_ABORTED: return "Aborted";
    case TESTRES_TIMEOUT: return "Timeout";
    case TESTRES_SKIPPED: return "Skipped";
    default: return "";
  }
}

}  // namespace hvxtest
