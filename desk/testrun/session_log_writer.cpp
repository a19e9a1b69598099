/*
 * Turns result lines and comments into session-log and batch-log writes. For each log it records
 * whether any line got through and which reasons made lines fail. takeFailures hands that record
 * out a single time.
 */
#include "desk/testrun/session_log_writer.h"

#include "desk/main/session_log.h"
#include "desk/testrun/batch_log.h"
#include "testlib/log/log_lines.h"

namespace hvx::desk {

void SessionLogWriter::LogTest(const std::string& strName, const std::string& strResult) {
  const DateTime now = clock().now();
  // The result line gets lastLogTime_ as its start and now as its end, so consecutive lines chain
  // their times.
  write(strName.empty() ? std::string() : hvxtest::sessionLogResultLine(strName, strResult, lastLogTime_, now), now);
}

void SessionLogWriter::LogComment(const std::string& strMessage) {
  const DateTime now = clock().now();
  write(strMessage.empty() ? std::string() : hvxtest::sessionLogComment(strMessage), now);
}

void SessionLogWriter::write(const std::string& text, const DateTime& now) {
  std::string reason;
  if (!text.empty()) {
    const bool ok = appendSessionLogLine(path_, text, &reason);
    wrote(Log::kSession, ok, path_, reason);
  }
  // The batch log is handed the text even when it is empty, unlike the session log. lastLogTime_
  // moves on whatever either write returned.
  const bool ok = SaveBatchLog(text, &reason);
  wrote(Log::kBatch, ok, batchLogState().path, reason);
  lastLogTime_ = now;
}

void SessionLogWriter::wrote(Log log, bool ok, const std::string& file, const std::string& reason) {
  const auto at = static_cast<size_t>(log);
  if (ok) {
    written_[at] = true;
    return;
  }
  // The first failure fixes the file reported for that log; later ones only add their reason.
  if (!failures_[at]) failures_[at] = Failure{file, {}};
  failures_[at]->missed.add(reason);
}

void SessionLogWriter::testedBatchLogMissed(const std::string& file, const std::string& reason, bool gotLines) {
  // Lines that reached the tested batch log are noted even without a reason, and an empty reason
  // records no failure.
  if (gotLines) written_[static_cast<size_t>(Log::kTestedBatch)] = true;
  if (!reason.empty()) wrote(Log::kTestedBatch, false, file, reason);
}

std::vector<SessionLogWriter::LogFailure> SessionLogWriter::takeFailures() {
  std::vector<LogFailure> out;
  // A second call returns an empty list even if new failures came after the first.
  if (noticeTaken_) return out;
  noticeTaken_ = true;
  // Fixed order session, batch, tested batch; only logs with a failure appear, with gotLines from
  // written_.
  for (const Log log : {Log::kSession, Log::kBatch, Log::kTestedBatch}) {
    const auto at = static_cast<size_t>(log);
    if (const std::optional<Failure>& failure = failures_[at])
      out.push_back(LogFailure{log, failure->file, failure->missed.reasons(), failure->missed.moreReasons(), written_[at]});
  }
  return out;
}

}  // namespace hvx::desk
