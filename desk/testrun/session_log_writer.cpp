#include "desk/testrun/session_log_writer.h"

#include "desk/main/session_log.h"
#include "desk/testrun/batch_log.h"
#include "testlib/log/log_lines.h"

namespace hvx::desk {

void SessionLogWriter::LogTest(const std::string& strName, const std::string& strResult) {
  const DateTime now = clock().now();
  write(strName.empty() ? std::string() : hvxtest::sessionLogResultLine(strName, strResult, lastLogTime_, now), now);
}

void SessionLogWriter::LogComment(const std::string& strMessage) {
  const DateTime now = clock().now();
  write(strMessage.empty() ? std::string() : hvxtest::sessionLogComment(strMessage), now);
}

void SessionLogWriter::write(const std::string& text, const DateTime& now) {
  std::string reason;
  if (!text.empty() && !appendSessionLogLine(path_, text, &reason)) noteFailure(reason);
  if (!SaveBatchLog(text, &reason)) noteFailure(reason);
  lastLogTime_ = now;
}

void SessionLogWriter::noteFailure(const std::string& reason) {
  if (firstFailure_.empty()) firstFailure_ = reason;
}

std::string SessionLogWriter::takeFailureNotice() {
  if (firstFailure_.empty() || noticeTaken_) return {};
  noticeTaken_ = true;
  return firstFailure_;
}

}  // namespace hvx::desk
