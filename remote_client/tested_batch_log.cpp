#include "remote_client/tested_batch_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/paths.h"
#include "runtime/text.h"
#include "testlib/log/log_file.h"
#include "testlib/log/log_lines.h"
#include "testlib/model/enums.h"

namespace hvx::remoteclient {
namespace {

// Why the remote logs' folder cannot hold a log; nullopt when it can. With `make` a missing one
// is made first, without it a missing one will do. It is looked at through a path-only
// descriptor that follows no link, so a link under its name never leads the logs elsewhere.
std::optional<std::string> remoteLogsFolderRefusal(const std::string& folder, bool make) {
  if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::string("it cannot be made (") + std::strerror(errno) + ")";
  const int fd = ::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (!make && errno == ENOENT) return std::nullopt;
    if (errno == ENOTDIR || errno == ELOOP) return std::string("it is not a folder");
    return std::string("it cannot be opened (") + std::strerror(errno) + ")";
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace

std::string remoteLogsFolder() { return platform::joinPath(platform::userDataFolder(), kRemoteLogsFolderName); }

std::optional<std::string> batchLogName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX || hasControls(name)) return std::nullopt;
  return name;
}

void TestedBatchLog::clear() {
  path_.clear();
  refusal_.clear();
  rewrite_ = false;
}

void TestedBatchLog::refuse(const std::string& why) {
  path_.clear();
  refusal_ = why;
  out_ << "   batch log refused: " << shownCapBytes(why, kMaxLogLineBytes) << std::endl;
}

void TestedBatchLog::request(const BatchOptions& options) {
  clear();
  if (!options.saveToFile) return;
  const std::optional<std::string> name = batchLogName(options.fileName);
  if (!name) {
    refuse("the file name \"" + shownCapBytes(options.fileName, 256) + "\" names no file");
    return;
  }
  const std::string folder = remoteLogsFolder();
  if (const auto refusal = remoteLogsFolderRefusal(folder, false)) {
    refuse(folder + ": " + *refusal);
    return;
  }
  const std::string path = platform::joinPath(folder, *name);
  if (const auto refusal = hvxtest::batchLogRefusal(path)) {
    refuse(path + ": " + *refusal);
    return;
  }
  path_ = path;
  rewrite_ = options.rewrite;
  out_ << "   batch log " << shownCapBytes(path_, kMaxLogLineBytes) << (rewrite_ ? " (re-written)" : " (appended to)")
       << std::endl;
}

std::string TestedBatchLog::startRun() {
  failed_ = false;
  lastLogTime_ = clock().now();
  std::string error;
  // The folder is made only now: asking for a log writes nothing before the run.
  const std::string folder = remoteLogsFolder();
  if (const auto refusal = path_.empty() ? std::nullopt : remoteLogsFolderRefusal(folder, true))
    refuse(folder + ": " + *refusal);
  if (!path_.empty() && rewrite_ && !hvxtest::emptyBatchLog(path_, &error)) refuse(error);
  if (refusal_.empty()) return {};
  return "The batch log is not written on the tested computer: " + refusal_ + ".";
}

void TestedBatchLog::testCompleted(const std::string& name, int32_t result) {
  // As the controller's test window logs them: a result line for a passed, failed or aborted
  // test, a comment for a report of its own, nothing for the rest.
  const char* word = result == hvxtest::TESTRES_OK        ? "OK"
                     : result == hvxtest::TESTRES_ERROR   ? "Failed"
                     : result == hvxtest::TESTRES_ABORTED ? "Aborted"
                                                          : nullptr;
  if (word != nullptr) {
    const DateTime now = clock().now();
    write(name.empty() ? std::string() : hvxtest::sessionLogResultLine(name, word, lastLogTime_, now));
    lastLogTime_ = now;
  } else if (result == hvxtest::TESTRES_OTHER) {
    comment(name);
  }
}

void TestedBatchLog::comment(const std::string& text) {
  lastLogTime_ = clock().now();
  write(text.empty() ? std::string() : hvxtest::sessionLogComment(text));
}

void TestedBatchLog::write(const std::string& text) {
  if (path_.empty()) return;
  std::string error;
  if (hvxtest::appendBatchLogLine(path_, text, &error) || failed_) return;
  failed_ = true;   // one line per run, the run goes on
  out_ << "   batch log not written: " << shownCapBytes(error, kMaxLogLineBytes) << std::endl;
}

}  // namespace hvx::remoteclient
