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
// only when it is new or already a batch log of this program (see batch_log_form.h): every
// line of it, read to its end, is one that the log writer produces, and it holds a result
// line, which only the writer makes, or nothing but empty lines. Its last text may have been
// cut short by a full disk; the next line first ends it. Anything else (a document, even one
// indented like a comment, another program's log) is refused before anything is written, and
// so is a link that leads nowhere (the file it would make is not the one the user named) and
// a file of the kernel's own file systems (/proc, /sys and the like), whatever it reads as.
// The log is judged on a descriptor opened for reading only; it is opened for writing after,
// and written or emptied only while it holds exactly what was judged.
#include <optional>
#include <string>

#include "runtime/export.h"

namespace hvxtest {

// Appends text + CR LF. False, with "cannot use <path>: <why>", "cannot create <path>: <why>"
// or "cannot write <path>: <why>" in `error`, when the file cannot be opened or written.
HVX_EXPORT bool appendLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Why the file at `path` cannot take a batch log ("it is not a regular file", "it is a link
// that leads nowhere", "it is not a batch log of this program", "it is a file of the kernel
// (as in /proc or /sys)", "it kept changing while it was read", "it cannot be opened
// (Permission denied)", or, when nothing is there yet, "its folder <folder> does not exist" or
// "... cannot be written (<why>)"); nullopt when it can: nothing is there yet and its folder
// takes a new file, or it is a batch log of ours that can be written.
HVX_EXPORT std::optional<std::string> batchLogRefusal(const std::string& path);

// Appends text + CR LF to the batch log under the rule above (a missing file is created).
// False with the errors of appendLogLine, or "cannot use <path> as the batch log: <why>".
HVX_EXPORT bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Empties the batch log under the rule above (a missing file is created), with the same errors.
HVX_EXPORT bool emptyBatchLog(const std::string& path, std::string* error = nullptr);

}  // namespace hvxtest
