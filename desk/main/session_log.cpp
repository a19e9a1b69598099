#include "desk/main/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "desk/main/settings_store.h"
#include "desk/main/user_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/ui.h"
#include "platform/unique_fd.h"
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

void deleteFileQuietly(const std::string& path) { ::unlink(path.c_str()); }

namespace {
std::string& dumpPath() {
  static std::string path;
  return path;
}
bool& keptOut() {
  static bool keepOut = false;
  return keepOut;
}
}  // namespace

void keepOutOfDataFolder(bool keepOut) { keptOut() = keepOut; }
bool keepsOutOfDataFolder() { return keptOut(); }

const std::string& hardDiskDumpPath() { return dumpPath(); }

void startHardDiskDump(const std::string& path) {
  if (!path.empty()) deleteFileQuietly(path);
  dumpPath() = path;
}

bool appendSessionLogLine(const std::string& path, const std::string& text, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (keepsOutOfDataFolder() && path == sessionLogPath())
    return fail("cannot write " + path + ": this program does not hold its data folder, so the session log there is "
                "left as it is");
  platform::RegularFileFailure failure;
  platform::UniqueFd log(platform::openRegularFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW, &failure));
  if (log.get() < 0 && platform::isNothingThere(failure)) {
    // A new file of our own: never one that appeared in its place meanwhile, nor a link.
    log.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
    if (log.get() < 0) return fail("cannot create " + path + ": " + std::strerror(errno));
  }
  if (log.get() < 0) {
    struct stat name {};
    if (::lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode))
      return fail("cannot use " + path + ": it is a link, and the session log is never written through a link");
    return fail("cannot use " + path + ": " + platform::regularFileProblem("it", failure));
  }
  if (!platform::writeAll(log.get(), text + "\r\n") || ::close(log.release()) != 0)
    return fail("cannot write " + path + ": " + std::strerror(errno));
  return true;
}

std::string previousSessionLogPath(const std::string& path) {
  const std::string suffix = ".log.txt";
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return path.substr(0, path.size() - suffix.size()) + ".previous" + suffix;
  return path + ".previous";
}

namespace {

// Enough of an earlier log to tell whether it holds results: its header is a few hundred bytes.
constexpr size_t kLookedAtBytes = 64 * 1024;

// The header block is six lines; a log with more holds results of its session. Read without
// waiting and only so far: the log may have grown to any size. A log that cannot be read may
// hold results too.
bool mayHoldResults(const std::string& path) {
  platform::RegularFileFailure failure;
  const auto content = platform::readRegularFile(path, kLookedAtBytes, &failure);
  if (!content) return !platform::isNothingThere(failure);
  if (content->size() == kLookedAtBytes) return true;
  size_t lines = 0;
  for (char c : *content) lines += c == '\n' ? 1 : 0;
  if (!content->empty() && content->back() != '\n') ++lines;
  return lines > 6;
}

}  // namespace

SessionLogOutcome recreateSessionLog(const std::string& path, const DateTime& today, std::string* error) {
  SessionLogOutcome outcome;
  const auto fail = [&](std::string why) {
    outcome.error = std::move(why);
    if (error) *error = outcome.error;
    return outcome;
  };
  struct stat name {};
  std::optional<std::string> odd;
  if (::lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode))
    odd = "it is a link, and the session log is never kept nor written through a link";
  else
    odd = notRegularFileReason(path);
  if (auto reason = odd) {
    // Moved, not deleted: the user may want what was in it.
    const MovedAside aside = moveAside(path);
    if (!aside) return fail("cannot move " + path + " aside (" + *reason + "): " + aside.whyNot);
    outcome.setAside = aside.to;
    outcome.setAsideReason = *reason;
  } else if (mayHoldResults(path)) {
    // rename() replaces the older previous log in one step. A log that cannot take that name
    // is moved aside as an odd file is: its results are the user's.
    const std::string previous = previousSessionLogPath(path);
    if (std::rename(path.c_str(), previous.c_str()) != 0) {
      const std::string why = previous + " cannot be replaced (" + std::strerror(errno) + ")";
      const MovedAside aside = moveAside(path);
      if (!aside) return fail("cannot keep the earlier log " + path + " (" + why + ") nor move it aside: " + aside.whyNot);
      outcome.setAside = aside.to;
      outcome.setAsideReason = why;
      outcome.setAsideHeldResults = true;
    }
  } else {
    deleteFileQuietly(path);
  }
  // A new file of our own: never one that appeared in its place meanwhile, nor a link.
  platform::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
  if (out.get() < 0) return fail("cannot create " + path + ": " + std::strerror(errno));
  if (!platform::writeAll(out.get(), sessionLogHeader(today))) return fail("cannot write " + path + ": " + std::strerror(errno));
  if (::close(out.release()) != 0) return fail("cannot write " + path + ": " + std::strerror(errno));
  outcome.written = true;
  return outcome;
}

std::string sessionLogNotice(const std::string& path, const SessionLogOutcome& outcome) {
  std::string text;
  if (!outcome.setAside.empty()) {
    text = "The session log " + path + (outcome.setAsideHeldResults ? " could not be kept as the previous log: "
                                                                     : " could not be used: ") +
           outcome.setAsideReason + ".\n\nIt was moved to " + outcome.setAside + " and a new log is started.";
  }
  if (!outcome.written) {
    if (!text.empty()) text += "\n\n";
    text += "The session log cannot be written: " + outcome.error + ".\n\nThe tests run, but their results may not be logged.";
  }
  return text;
}

SessionLogOutcome startSessionLog(const std::string& path, const DateTime& today) {
  SessionLogOutcome outcome = recreateSessionLog(path, today);
  const std::string notice = sessionLogNotice(path, outcome);
  if (!notice.empty()) {
    platform::ui().messageBox(kApplicationTitle, notice, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
  }
  return outcome;
}

}  // namespace hvx::desk
