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

// What starting a new session log did.
struct SessionLogOutcome {
  bool written = false;      // the new log holds its header
  std::string error;         // why it could not be started; empty when it was
  std::string setAside;      // where the file that stood there was moved; empty when none was
  std::string setAsideReason;
  bool setAsideHeldResults = false;   // it was the earlier log, which could not become the previous one
  explicit operator bool() const { return written; }
};

// Keeps the session log of an earlier run as the previous one (when it holds any line past
// its header, or cannot be read to tell, so a start without tests does not push real results
// out), then writes a new log holding only the header (a missing earlier log is no error).
// Only a log holding nothing but its header is deleted. A log that cannot become the previous
// one (that name is taken by a folder, say) is moved aside to "<name>.bad-<date>". Whatever
// stands there is looked at without waiting: anything but a regular file (a FIFO, a device, a
// link of any kind: the log is the program's own file) is moved aside, never read nor followed,
// and the new log starts fresh. Not written, with the
// reason in `error`, when it cannot be written, or when an earlier log can be neither kept nor
// moved aside; the program runs on without a header then.
SessionLogOutcome recreateSessionLog(const std::string& path, const DateTime& today, std::string* error = nullptr);

// What the user is told about that start, for one message box; empty when all went well.
std::string sessionLogNotice(const std::string& path, const SessionLogOutcome& outcome);

// Start-up's step: recreateSessionLog, and the user told once (platform::ui()) when a file
// was moved aside or the new log cannot be written.
SessionLogOutcome startSessionLog(const std::string& path, const DateTime& today);

// Appends `text` and a CR LF to the session log at `path`, or makes it when nothing is there.
// The log is the program's own file: a link under its name is never written through, nor is a
// FIFO, a device or a folder opened; each is refused with the reason in `error`, naming the
// file, and left as it is (the next start moves it aside). The data folder's log is refused as
// well in a program that keeps out of the folder.
bool appendSessionLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// Set by start-up, before anything else, for a program that does not hold its data folder's
// lock: another program may be using the folder unnoticed, so this one writes nothing there.
void keepOutOfDataFolder(bool keepOut);
bool keepsOutOfDataFolder();

// The hard-disk dump of this run ("XML_HDD.xml" in the data folder): "" until start-up has
// cleared it, and for good in a program that does not hold its data folder, which then writes
// no dump there.
const std::string& hardDiskDumpPath();
// Start-up's step: the dump an earlier run left at `path` is deleted (a file or a link, never a
// folder, never what a link leads to; any failure ignored) and `path` becomes this run's dump.
// "" (a program that does not hold its data folder): nothing is deleted and no dump is written.
void startHardDiskDump(const std::string& path);

// Deletes a file or a link (never a folder), ignoring every failure (a missing file included).
void deleteFileQuietly(const std::string& path);

}  // namespace hvx::desk
