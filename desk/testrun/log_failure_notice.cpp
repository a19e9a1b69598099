#include "desk/testrun/log_failure_notice.h"

namespace hvx::desk {
namespace {

// "session log", "batch log /home/ana/log.txt", or "test log file" when it is the only one that
// failed.
std::string logName(const SessionLogWriter::LogFailure& failure, bool only) {
  if (only) return "test log file";
  return failure.log == SessionLogWriter::Log::kSession ? "session log" : "batch log " + failure.file;
}

// Its reasons in the order they happened: "a", "a; then b", "a; then b; then c; and other reasons".
std::string reasons(const SessionLogWriter::LogFailure& failure) {
  std::string told;
  for (const std::string& reason : failure.reasons) told += (told.empty() ? "" : "; then ") + reason;
  return failure.moreReasons ? told + "; and other reasons" : told;
}

std::string sentence(const SessionLogWriter::LogFailure& failure, bool only) {
  const std::string name = logName(failure, only);
  // A log that received some of the run's lines is not one that "could not be written".
  const std::string what =
      failure.gotLines ? "Not every line could be written to the " + name : "The " + name + " could not be written";
  return what + " (" + reasons(failure) + "). ";
}

}  // namespace

std::string logFailureNotice(const std::vector<SessionLogWriter::LogFailure>& failures) {
  if (failures.empty()) return {};
  std::string notice;
  for (const SessionLogWriter::LogFailure& failure : failures) notice += sentence(failure, failures.size() == 1);
  return notice + "The tests were not affected; their results are in the test window.";
}

}  // namespace hvx::desk
