#pragma once
#include <string>

#include "runtime/clock.h"

namespace hvx::desk {

// File names the start-up procedure clears; both live in the per-user data folder.
inline constexpr const char* kSessionLogFileName = "SessionLog.log.txt";
inline constexpr const char* gstrHddXmlFile = "XML_HDD.xml";

// Paths in the per-user data folder (HVX_DATA_DIR or ~/.local/share/Halvex).
std::string sessionLogPath();
std::string hddXmlPath();

// The header bytes of a new session log for the given day: the title line with the long date,
// an empty line, the column heads between two rules of 77 underscores, and a closing empty
// line; every line ends with CR LF.
std::string sessionLogHeader(const DateTime& today);

// Where the session log of the run before is kept: "SessionLog.previous.log.txt" beside it.
std::string previousSessionLogPath(const std::string& path);

// Keeps the session log of an earlier run as the previous one (when it holds any line past
// its header, so a start without tests does not push real results out), then writes a new
// log holding only the header (a missing earlier log is no error). False, with the reason in `error`, when it cannot be written; the
// program runs on without a header then.
bool recreateSessionLog(const std::string& path, const DateTime& today, std::string* error = nullptr);

// Deletes a file, ignoring every failure (a missing file included).
void deleteFileQuietly(const std::string& path);

}  // namespace hvx::desk
