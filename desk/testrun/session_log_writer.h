#pragma once
// The session-log writer of one test window: result lines and comments appended to the
// session log (and handed to the batch log), with the window's last-log time that gives the
// next result line its Start column. A file that cannot be written never stops the run: each
// log's distinct reasons for failing are kept, in the order they first happened, so the window
// can tell the user of them all once. In a remote run the tested computer's batch log is one of
// them: the tested computer tells each of its reasons as it meets it.
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "testlib/log/missed_lines.h"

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

  // A line of the run that the tested computer's batch log (at `file` there) missed for
  // `reason` ("" when the tested computer only tells that lines reached it after all), and
  // whether lines of the run reached it.
  void testedBatchLogMissed(const std::string& file, const std::string& reason, bool gotLines);

  // The run's logs: its own two, and the tested computer's batch log of a remote run.
  enum class Log { kSession, kBatch, kTestedBatch };
  // How many distinct reasons a log keeps; of any further one, only that there was one.
  static constexpr size_t kMaxReasons = hvxtest::MissedLines::kMaxReasons;
  // A log of this run that could not take a line: one of this window's, or the tested computer's.
  struct LogFailure {
    Log log;
    std::string file;                   // the log's path when it first failed
    std::vector<std::string> reasons;   // why its lines failed: each reason once, in the order first met
    bool moreReasons;                   // lines failed for further reasons, beyond kMaxReasons
    bool gotLines;                      // it received lines of this window all the same, before or after
  };

  // Every log whose write failed, the session log first, once: later calls give none.
  std::vector<LogFailure> takeFailures();
  bool hadFailure() const { return failures_[0] || failures_[1] || failures_[2]; }

 private:
  static constexpr size_t kLogs = 3;
  struct Failure {
    std::string file;
    hvxtest::MissedLines missed;
  };

  void write(const std::string& text, const DateTime& now);
  void wrote(Log log, bool ok, const std::string& file, const std::string& reason);

  std::string path_;
  DateTime lastLogTime_{};
  std::optional<Failure> failures_[kLogs];   // the failures of each log, by Log
  bool written_[kLogs] = {};                 // a line reached that log
  bool noticeTaken_ = false;
};

}  // namespace hvx::desk
