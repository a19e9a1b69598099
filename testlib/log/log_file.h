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
// only when it is new or already a batch log of this program, known by its opening lines:
// after any empty lines (the empty texts of a run), a result line of the session log's form
// followed by its empty line, or a comment's first line (six blanks, at most 77 characters),
// all ended by CR LF. An empty file counts as one: it holds nothing to lose. Anything else (a
// document, a text with other line ends) is refused before anything is written.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/export.h"

namespace hvxtest {

// Appends text + CR LF. False, with "cannot open <path>: <why>" or "cannot write <path>: <why>"
// in `error`, when the file cannot be opened or written.
HVX_EXPORT bool appendLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Why the file at `path` cannot take a batch log ("it is not a regular file", "it is not a
// batch log of this program", "it cannot be opened (Permission denied)"); nullopt when it can:
// nothing is there yet, or it is a batch log of ours.
HVX_EXPORT std::optional<std::string> batchLogRefusal(const std::string& path);

// True when the first bytes of a file (up to a few kilobytes) begin as a batch log of ours.
HVX_EXPORT bool startsAsBatchLog(std::string_view start);

// Appends text + CR LF to the batch log under the rule above (a missing file is created).
// False with "cannot open <path>: <why>", "cannot use <path> as the batch log: <why>" or
// "cannot write <path>: <why>" in `error`.
HVX_EXPORT bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Empties the batch log under the rule above (a missing file is created), with the same errors.
HVX_EXPORT bool emptyBatchLog(const std::string& path, std::string* error = nullptr);

}  // namespace hvxtest
