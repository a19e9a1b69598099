#pragma once
// Line-by-line log files: each write opens the file for appending, writes one text followed by
// CR LF and closes it again, so a reader always finds a complete file and no handle is kept.
#include <string>

namespace hvx::desk {

// Appends text + CR LF. False, with the reason in `error`, when the file cannot be opened or
// written.
bool appendLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Opens the file for output and closes it at once: an existing file is emptied, a missing one
// created. False, with the reason in `error`, on failure.
bool emptyLogFile(const std::string& path, std::string* error = nullptr);

}  // namespace hvx::desk
