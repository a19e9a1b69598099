#include "desk/testrun/log_failure_notice.h"

#include "remote_codec/test_request.h"
#include "testlib/log/missed_lines.h"

namespace hvx::desk {
namespace {

// "session log", "batch log /home/ana/log.txt", or "test log file" when it is the only one of
// this computer that failed. The tested computer's batch log is always named so, with its path
// there: "test log file" would send the user looking on this computer.
std::string logName(const SessionLogWriter::LogFailure& failure, bool only) {
  switch (failure.log) {
    case SessionLogWriter::Log::kTestedBatch: return remote_codec::testedBatchLogName(failure.file);
    case SessionLogWriter::Log::kSession: return only ? "test log file" : "session log";
    case SessionLogWriter::Log::kBatch: return only ? "test log file" : "batch log " + failure.file;
  }
  return {};
}

}  // namespace

std::string logFailureNotice(const std::vector<SessionLogWriter::LogFailure>& failures) {
  if (failures.empty()) return {};
  std::string notice;
  for (const SessionLogWriter::LogFailure& failure : failures)
    notice += hvxtest::missedLinesSentence(logName(failure, failures.size() == 1), failure.reasons,
                                           failure.moreReasons, failure.gotLines) +
              " ";
  return notice + "The tests were not affected; their results are in the test window.";
}

}  // namespace hvx::desk
