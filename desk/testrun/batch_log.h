#pragma once
// The batch log: while the batch window is open with its log option on, every text the test
// window writes to the session log is also appended here. The batch window owns the state;
// the test window only reads it.
#include <string>

namespace hvx::desk {

struct BatchLogState {
  bool open = false;      // the batch window is loaded
  bool saveLog = false;   // "Save lo&g to a file" was ticked when the batch run started
  bool rewrite = false;   // "Re-&write existing log file"
  std::string path;       // the log file; empty with logging off
};

// The one state of the process (set by the batch window when it loads, starts a run and unloads).
BatchLogState& batchLogState();

// Appends text + CR LF to the batch log when the batch window is open and logging is on;
// otherwise does nothing. False only when a write was due and failed (reason in `error`). The
// file is written only when it is new or a batch log of ours (testlib/log/log_file.h), and the
// program's record of the batch logs it wrote is brought up to date after the write.
bool SaveBatchLog(const std::string& text, std::string* error = nullptr);

// At the start of a run: empties the batch log when the batch window is open in re-write mode
// (with logging on), only when it is empty or the record shows the program wrote it as it is
// now. False only when that was due and failed (refused included, with why).
bool EmptyBatchLogForRun(std::string* error = nullptr);

}  // namespace hvx::desk
