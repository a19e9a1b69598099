#pragma once
// The session-log writer of one test window: result lines and comments appended to the
// session log (and handed to the batch log), with the window's last-log time that gives the
// next result line its Start column. A file that cannot be written never stops the run: the
// first failure is kept so the window can tell the user once.
#include <optional>
#include <string>

#include "runtime/clock.h"

namespace hvx::desk {

class SessionLogWriter {
 public:
  explicit SessionLogWriter(std::string sessionLogPath) : path_(std::move(sessionLogPath)) {}

  // The run starts: the Start column of its first line.
  void startRun(const DateTime& start) { lastLogTime_ = start; }

  // One result line ("OK", "Failed", "Aborted"); an empty name writes nothing to the session
  // log and hands "" to the batch log. Either way the last-log time moves to now.
  void LogTest(const std::string& strName, const std::string& strResult);
  // One comment; an empty message writes nothing to the session log and hands "" on.
  void LogComment(const std::string& strMessage);

  const DateTime& lastLogTime() const { return lastLogTime_; }
  const std::string& path() const { return path_; }

  // The first failed write of this window ("" when none), once: later calls give "".
  std::string takeFailureNotice();
  bool hadFailure() const { return !firstFailure_.empty(); }
  // True when the log whose write failed first still received lines of this window, before or
  // after: its notice must not say that it could not be written at all.
  bool failedLogGotLines() const { return firstFailureLog_ && written_[static_cast<int>(*firstFailureLog_)]; }

  // The run's two logs.
  enum class Log { kSession, kBatch };
  // Keeps a failed write of `log` (the first one counts).
  void noteFailure(Log log, const std::string& reason);

 private:
  void write(const std::string& text, const DateTime& now);

  std::string path_;
  DateTime lastLogTime_{};
  std::string firstFailure_;
  std::optional<Log> firstFailureLog_;
  bool written_[2] = {false, false};   // a line reached the session log, the batch log
  bool noticeTaken_ = false;
};

}  // namespace hvx::desk
