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
  if (!text.empty()) {
    if (appendSessionLogLine(path_, text, &reason)) {
      written_[static_cast<int>(Log::kSession)] = true;
    } else {
      noteFailure(Log::kSession, reason);
    }
  }
  if (SaveBatchLog(text, &reason)) {
    written_[static_cast<int>(Log::kBatch)] = true;
  } else {
    noteFailure(Log::kBatch, reason);
  }
  lastLogTime_ = now;
}

void SessionLogWriter::noteFailure(Log log, const std::string& reason) {
  if (!firstFailure_.empty()) return;
  firstFailure_ = reason;
  firstFailureLog_ = log;
}

std::string SessionLogWriter::takeFailureNotice() {
  if (firstFailure_.empty() || noticeTaken_) return {};
  noticeTaken_ = true;
  return firstFailure_;
}

}  // namespace hvx::desk
