#pragma once
// Line-by-line log files (the session log, the batch log): each write opens the file, writes
// one text followed by CR LF and closes it again, so a reader always finds a complete file and
// no handle is kept. The file is looked at before it is opened and opened without waiting,
// only when it is a regular file (a link to one included): a FIFO, a device or a folder under
// the log's name is refused with the reason, never waited on nor written. A missing file is
// created.
//
// The batch log has one more rule, the same for HalvexDesk and for the tested computer: its
// file may be a file of the user's that a batch file merely names, so it is emptied or written
// only when it is new or already a batch log of this program: every line of it, to its end,
// one that the log writer produces (see batch_log_form.h). An empty file counts as one: it
// holds nothing to lose. Anything else (a document, an indented report, a text with other
// line ends, another program's log) is refused before anything is written, and so is a link
// that leads nowhere: the file it would make is not the one the user named.
#include <optional>
#include <string>

#include "runtime/export.h"

namespace hvxtest {

// Appends text + CR LF. False, with "cannot use <path>: <why>", "cannot create <path>: <why>"
// or "cannot write <path>: <why>" in `error`, when the file cannot be opened or written.
HVX_EXPORT bool appendLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Why the file at `path` cannot take a batch log ("it is not a regular file", "it is a link
// that leads nowhere", "it is not a batch log of this program", "it cannot be opened
// (Permission denied)"); nullopt when it can: nothing is there yet, or it is a batch log of ours.
HVX_EXPORT std::optional<std::string> batchLogRefusal(const std::string& path);

// Appends text + CR LF to the batch log under the rule above (a missing file is created).
// False with the errors of appendLogLine, or "cannot use <path> as the batch log: <why>".
HVX_EXPORT bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Empties the batch log under the rule above (a missing file is created), with the same errors.
HVX_EXPORT bool emptyBatchLog(const std::string& path, std::string* error = nullptr);

}  // namespace hvxtest
