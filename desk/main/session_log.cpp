#include "desk/main/session_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/paths.h"
#include "runtime/date_format.h"

namespace hvx::desk {

std::string sessionLogPath() { return platform::joinPath(platform::userDataFolder(), kSessionLogFileName); }
std::string hddXmlPath() { return platform::joinPath(platform::userDataFolder(), gstrHddXmlFile); }

std::string sessionLogHeader(const DateTime& today) {
  const std::string crlf = "\r\n";
  const std::string rule(77, '_');
  const std::string heads = "| Test Name " + std::string(33, ' ') + "| Result" + std::string(2, ' ') + "| Start" +
                            std::string(4, ' ') + "| End " + std::string(4, ' ') + "|";
  // One write of lines 1 to 5, then the line end every written line receives: hence the
  // empty sixth line.
  const std::string block = "Test Log   " + longDate(today) + crlf + crlf + rule + crlf + heads + crlf + rule + crlf;
  return block + crlf;
}

void deleteFileQuietly(const std::string& path) { std::remove(path.c_str()); }

std::string previousSessionLogPath(const std::string& path) {
  const std::string suffix = ".log.txt";
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path.substr(0, path.size() - suffix.size()) + ".previous" + suffix;
  return path + ".previous";
}

namespace {

// The header block is six lines; a log with more holds results of its session.
bool holdsResults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  int lines = 0;
  for (std::string line; std::getline(in, line);)
    if (++lines > 6) return true;
  return false;
}

}  // namespace

bool recreateSessionLog(const std::string& path, const DateTime& today, std::string* error) {
  if (holdsResults(path)) {
    // rename() replaces the older previous log in one step; on failure the log is cleared
    // as before rather than appended to.
    if (std::rename(path.c_str(), previousSessionLogPath(path).c_str()) != 0) deleteFileQuietly(path);
  } else {
    deleteFileQuietly(path);
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  out << sessionLogHeader(today);
  out.flush();
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace hvx::desk
