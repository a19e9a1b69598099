#pragma once
// The batch log: while the batch window runs a batch with its log option on, every text the
// test window writes to the session log is also appended here. The batch window owns the state
// and the run of the log (begun when its run starts, ended when it is over); the test window
// only writes lines and ends the run when its run ends.
#include <functional>
#include <optional>
#include <string>

#include "testlib/log/log_file.h"

namespace hvx::desk {

struct BatchLogState {
  bool open = false;      // the batch window is loaded
  bool saveLog = false;   // "Save lo&g to a file" was ticked when the batch run started
  bool rewrite = false;   // "Re-&write existing log file"
  std::string path;       // the log file; empty with logging off
};

// The one state of the process (set by the batch window when it loads, starts a run and unloads).
BatchLogState& batchLogState();

// At the start of a batch run with logging on: the log is judged under the program's record of
// the batch logs it wrote and, in re-write mode, emptied (testlib/log/log_file.h BatchLogRun).
// The refusal when the log cannot be used so; nothing is written then and the run must not
// start. Nothing to do, and nullopt, with logging off. `stillWanted` is asked once the record's
// lock is had: false (the window closed during the wait) leaves the log untouched.
std::optional<hvxtest::BatchLogRefusal> BeginBatchLogRun(const std::function<bool()>& stillWanted = {});

// Appends text + CR LF to the batch log of the run begun, while the batch window is open and
// logging is on; otherwise does nothing. False only when a write was due and failed (reason in
// `error`). The lines touch neither the record nor its lock.
bool SaveBatchLog(const std::string& text, std::string* error = nullptr);

// Why the record could not take the start of the run begun ("" when it did): the run goes on,
// and the batch window tells the user.
std::string BatchLogStartNotNoted();

// The batch run is over (ended, aborted or failed): the record notes the log only when it holds
// exactly what the run left. False when the record could not take that, with why in `error`
// ("cannot note <path> in the record of batch logs: <why>"), for the test window to tell. Does
// nothing, and true, when no run is begun.
bool EndBatchLogRun(std::string* error = nullptr);

}  // namespace hvx::desk
