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

// The remote logs' folder: there, not made yet, or unable to hold a log (with why). It is looked
// at through a path-only descriptor that follows no link, so a link under its name never leads
// the logs elsewhere.
enum class FolderLook { kThere, kMissing, kRefused };

FolderLook lookAtRemoteLogsFolder(const std::string& folder, std::string& why) {
  const int fd = ::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return FolderLook::kThere;
  }
  if (errno == ENOENT) return FolderLook::kMissing;
  why = errno == ENOTDIR || errno == ELOOP ? std::string("it is not a folder")
                                           : std::string("it cannot be opened (") + std::strerror(errno) + ")";
  return FolderLook::kRefused;
}

}  // namespace

std::string remoteLogsFolder() { return platform::joinPath(platform::userDataFolder(), kRemoteLogsFolderName); }

std::optional<std::string> batchLogName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX || hasControls(name)) return std::nullopt;
  return name;
}

std::string TestedBatchLog::endRun() {
  std::string why;
  const bool noted = run_.end(&why);
  clear();
  if (noted) return {};
  out_ << "   batch log's end not noted: " << shownCapBytes(why, kMaxLogLineBytes) << std::endl;
  // Nothing is left to try at the end of a run: what was so, and what it means for the log.
  return "The end of the batch log's run on the tested computer could not be noted (" + why +
         "). A later re-write of this log may refuse it until it is emptied or removed on the tested computer.";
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
  std::string why;
  const FolderLook look = lookAtRemoteLogsFolder(folder, why);
  if (look == FolderLook::kRefused) {
    refuse(folder + ": " + why);
    return;
  }
  // Until the run makes the folder, the log is a new file in it.
  const std::string path = platform::joinPath(folder, *name);
  const auto use = options.rewrite ? hvxtest::BatchLogUse::kRewrite : hvxtest::BatchLogUse::kAppend;
  if (const auto refusal = look == FolderLook::kThere ? hvxtest::batchLogRefusal(path, use) : std::nullopt) {
    refuse(path + ": " + refusal->why);
    return;
  }
  path_ = path;
  rewrite_ = options.rewrite;
  out_ << "   batch log " << shownCapBytes(path_, kMaxLogLineBytes) << (rewrite_ ? " (re-written)" : " (appended to)")
       << std::endl;
}

std::string TestedBatchLog::startRun() {
  failed_ = false;
  missed_ = {};
  gotLines_ = false;
  toldGotLines_ = false;
  lastLogTime_ = clock().now();
  // The folder is made only now: asking for a log writes nothing before the run.
  if (!path_.empty()) {
    const std::string folder = remoteLogsFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      refuse(folder + ": it cannot be made (" + std::strerror(errno) + ")");
    } else if (std::string why; lookAtRemoteLogsFolder(folder, why) != FolderLook::kThere) {
      refuse(folder + ": " + (why.empty() ? "it is gone" : why));
    }
  }
  // Judged again under the record's lock, and emptied in re-write mode: a log refused now
  // receives nothing of the run.
  if (!path_.empty()) {
    const auto use = rewrite_ ? hvxtest::BatchLogUse::kRewrite : hvxtest::BatchLogUse::kAppend;
    if (const auto refusal = run_.begin(path_, use)) refuse(refusal->error);
  }
  if (!refusal_.empty()) return "The batch log is not written on the tested computer: " + refusal_ + ".";
  // Written all the same: only a later re-write is concerned.
  if (const std::string& why = run_.recordNotWritten(); run_.begun() && !why.empty()) {
    out_ << "   batch log's start not noted: " << shownCapBytes(why, kMaxLogLineBytes) << std::endl;
    return "The start of the batch log's run on the tested computer could not be noted (" + why +
           "). The batch runs and writes its log there; a later re-write of this log may refuse it.";
  }
  return {};
}

TestedBatchLog::Missed TestedBatchLog::testCompleted(const std::string& name, int32_t result) {
  // As the controller's test window logs them: a result line for a passed, failed or aborted
  // test, a comment for a report of its own, nothing for the rest.
  const char* word = result == hvxtest::TESTRES_OK        ? "OK"
                     : result == hvxtest::TESTRES_ERROR   ? "Failed"
                     : result == hvxtest::TESTRES_ABORTED ? "Aborted"
                                                          : nullptr;
  if (word != nullptr) {
    const DateTime now = clock().now();
    Missed missed = write(name.empty() ? std::string() : hvxtest::sessionLogResultLine(name, word, lastLogTime_, now));
    lastLogTime_ = now;
    return missed;
  }
  if (result == hvxtest::TESTRES_OTHER) return comment(name);
  return std::nullopt;
}

TestedBatchLog::Missed TestedBatchLog::comment(const std::string& text) {
  lastLogTime_ = clock().now();
  return write(text.empty() ? std::string() : hvxtest::sessionLogComment(text));
}

TestedBatchLog::Missed TestedBatchLog::write(const std::string& text) {
  if (path_.empty()) return std::nullopt;
  std::string error;
  if (run_.line(text, &error)) {
    gotLines_ = true;
    return std::nullopt;
  }
  if (!failed_) {
    failed_ = true;   // one line per run, the run goes on
    out_ << "   batch log not written: " << shownCapBytes(error, kMaxLogLineBytes) << std::endl;
  }
  if (!missed_.add(error)) return std::nullopt;
  toldGotLines_ = gotLines_;
  return remote_codec::BatchLogMissedLines{run_.path(), error, gotLines_};
}

TestedBatchLog::Missed TestedBatchLog::linesReachedAfterAll() {
  if (missed_.reasons().empty() || !gotLines_ || toldGotLines_) return std::nullopt;
  toldGotLines_ = true;
  return remote_codec::BatchLogMissedLines{run_.path(), "", true};
}

std::string TestedBatchLog::sentence(const remote_codec::BatchLogMissedLines& missed) {
  if (missed.reason.empty()) return {};   // nothing new to show
  return hvxtest::missedLinesSentence(remote_codec::testedBatchLogName(missed.path), {missed.reason}, false,
                                      missed.gotLines);
}

}  // namespace hvx::remoteclient
