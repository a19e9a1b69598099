#pragma once
// Line-by-line log files (the session log, the batch log): each write opens the file, writes
// one text followed by CR LF and closes it again, so a reader always finds a complete file and
// no handle is kept. The file is looked at before it is opened and opened without waiting,
// only when it is a regular file (a link to one included): a FIFO, a device or a folder under
// the log's name is refused with the reason, never waited on nor written. A missing file is
// created.
//
// The batch log has more rules, the same for HalvexDesk and for the tested computer: its file
// may be a file of the user's that a batch file merely names.
//   - It is written only when it is new or in the form of a batch log of this program (see
//     batch_log_form.h): every line of it, read to its end, is one that the log writer
//     produces, and it holds a result line or nothing but empty lines. Its last text may have
//     been cut short by a full disk; the next line first ends it. Anything else (a document,
//     even one indented like a comment, another program's log) is refused before anything is
//     written, and so is a link that leads nowhere (the file it would make is not the one the
//     user named), a file of the kernel's own file systems (/proc, /sys and the like), whatever
//     it reads as, and the program's record of its batch logs.
//   - A re-write empties it only when it is missing or empty, or when the program's record
//     shows that the program wrote that very file and nothing changed it since
//     (written_logs.h): a form proves nothing, since a user's notes may hold a pasted result
//     line. Appending loses nothing and keeps the rule above. Every write and every emptying
//     is noted in the record after it is made.
// The log is judged on a descriptor opened for reading only; it is opened for writing after,
// and written or emptied only while it holds exactly what was judged. A name without a leading
// "/" is taken from the working folder, and every message names the log by its whole path.
#include <optional>
#include <string>

#include "runtime/export.h"

namespace hvxtest {

// Appends text + CR LF. False, with "cannot use <path>: <why>", "cannot create <path>: <why>"
// or "cannot write <path>: <why>" in `error`, when the file cannot be opened or written.
HVX_EXPORT bool appendLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// How a run uses the batch log: adds lines to what it holds, or empties it first.
enum class BatchLogUse { kAppend, kRewrite };

// Why a file cannot take the batch log.
struct BatchLogRefusal {
  std::string why;
  bool rewriteOnly = false;   // it may be appended to; only emptying it is refused
};

// Why the file at `path` cannot take a batch log used as `use` ("it is not a regular file",
// "it is a link that leads nowhere", "it is not a batch log of this program", "it is a file
// of the kernel (as in /proc or /sys)", "it kept changing while it was read", "its size is
// not what it holds", "it cannot be opened (Permission denied)", "it is the program's record
// of the batch logs it wrote", or,
// when nothing is there yet, "its folder <folder> does not exist" or "... cannot be written
// (<why>)"; for a re-write of a file that holds something, also the record's refusal:
// "this program has no record of writing it", "it was changed since this program last wrote
// it", or that the record cannot be used); nullopt when it can: nothing is there yet and its
// folder takes a new file, or it is a batch log of ours that can be used so.
HVX_EXPORT std::optional<BatchLogRefusal> batchLogRefusal(const std::string& path, BatchLogUse use);

// Appends text + CR LF to the batch log under the rules above (a missing file is created).
// False with the errors of appendLogLine, or "cannot use <path> as the batch log: <why>".
HVX_EXPORT bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Empties the batch log under the rules above (a missing file is created), with the same errors,
// or "cannot re-write <path>: <the record's refusal>".
HVX_EXPORT bool emptyBatchLog(const std::string& path, std::string* error = nullptr);

}  // namespace hvxtest
