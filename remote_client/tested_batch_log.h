#pragma once
// The batch log a remote batch asks for, written on this computer: in a folder of its own below
// this side's data folder (RemoteLogs in HVX_DATA_DIR or ~/.local/share/Halvex) under the last
// part of the controller's file name only, never in a folder the controller chooses, so no name
// it gives reaches the program's own files there (the session log, the lock, a local batch
// log). It is written by the local batch log's own rules and writer (testlib/log/log_file.h):
// a regular file, new or already a batch log of ours, and re-written only when it is empty or
// this side's record (written_logs.h, in this side's data folder) shows this program wrote it
// as it is now. It receives the lines the controller's test window writes: one result line
// per finished test, and the comments. What becomes of the log is printed as one line, and a
// log that cannot be written, or re-written, is told to the controller when the run starts. A
// line the log misses during the run is printed once a run, and each distinct reason for it is
// told to the controller when it is first met, so its test window tells them all at the run's
// end as it tells its own logs'.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "remote_client/request_reader.h"
#include "remote_codec/test_request.h"
#include "runtime/clock.h"
#include "testlib/log/log_file.h"
#include "testlib/log/missed_lines.h"

namespace hvx::remoteclient {

// The folder below the data folder that holds the remote batch logs, and nothing else.
inline constexpr char kRemoteLogsFolderName[] = "RemoteLogs";
std::string remoteLogsFolder();

// The log's file name from the controller's: its last part after "/" or "\"; nullopt for "",
// ".", "..", a name with control characters, or one longer than a file name may be.
std::optional<std::string> batchLogName(const std::string& fileName);

class TestedBatchLog {
 public:
  explicit TestedBatchLog(std::ostream& out) : out_(out) {}

  // A batch request's log settings, which replace any earlier ones: the log is looked at now,
  // before the run, and refused when it cannot be used.
  void request(const BatchOptions& options);
  // A test request carries no batch log.
  void clear();
  // The run starts: the log is judged again under this side's record and, in re-write mode,
  // emptied. What to tell the controller when the log it asked for is not written (the run then
  // goes on without it and nothing is written to it), or when this side's record could not take
  // the run's start (the log is written all the same); "" otherwise.
  std::string startRun();
  // What to tell the controller of a line the log missed: a reason not told yet in this run.
  using Missed = std::optional<remote_codec::BatchLogMissedLines>;
  // The engine's reports during the run.
  Missed testCompleted(const std::string& name, int32_t result);
  Missed comment(const std::string& text);
  // Before endRun: when lines reached the log after every reason told had said none did, that
  // is told (without a reason); nullopt otherwise.
  Missed linesReachedAfterAll();
  // The sentence a controller's test window shows for a notice.
  static std::string sentence(const remote_codec::BatchLogMissedLines& missed);
  // The run is over: the record notes the log as the run left it (testlib/log/log_file.h
  // BatchLogRun), and the log's settings end with it. What to tell the controller when the
  // record could not take that; "" otherwise.
  std::string endRun();

 private:
  Missed write(const std::string& text);
  void refuse(const std::string& why);

  std::ostream& out_;
  std::string path_;      // the log; "" when none is written
  bool rewrite_ = false;
  std::string refusal_;   // why the log asked for is not written
  hvxtest::BatchLogRun run_;   // the log's run: begun by startRun, ended by endRun
  DateTime lastLogTime_{};
  bool failed_ = false;   // a write failed in this run (printed once)
  hvxtest::MissedLines missed_;   // why lines of this run were missed
  bool gotLines_ = false;         // a line of this run reached the log
  bool toldGotLines_ = false;     // the controller was last told that one had
};

}  // namespace hvx::remoteclient
