#pragma once
// What the test window tells at a run's end about the logs that could not take its lines: each
// failed log with its own reasons, in the order they happened, and whether it still received
// some of them.
#include <string>
#include <vector>

#include "desk/testrun/session_log_writer.h"

namespace hvx::desk {

// One message for all of them ("" when none failed). A single failed log is "the test log
// file" (its reason names it); with both failed, "the session log" and "the batch log <path>".
std::string logFailureNotice(const std::vector<SessionLogWriter::LogFailure>& failures);

}  // namespace hvx::desk
