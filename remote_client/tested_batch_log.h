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
// log that cannot be written, or re-written, is told to the controller when the run starts.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "remote_client/request_reader.h"
#include "runtime/clock.h"
#include "testlib/log/log_file.h"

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
  // The engine's reports during the run.
  void testCompleted(const std::string& name, int32_t result);
  void comment(const std::string& text);
  // The run is over: the record notes the log as the run left it (testlib/log/log_file.h
  // BatchLogRun), and the log's settings end with it. What to tell the controller when the
  // record could not take that; "" otherwise.
  std::string endRun();

 private:
  void write(const std::string& text);
  void refuse(const std::string& why);

  std::ostream& out_;
  std::string path_;      // the log; "" when none is written
  bool rewrite_ = false;
  std::string refusal_;   // why the log asked for is not written
  hvxtest::BatchLogRun run_;   // the log's run: begun by startRun, ended by endRun
  DateTime lastLogTime_{};
  bool failed_ = false;   // a write failed in this run (printed once)
};

}  // namespace hvx::remoteclient
