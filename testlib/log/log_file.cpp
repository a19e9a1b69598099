#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/batch_log_open.h"
#include "testlib/log/batch_log_write.h"
#include "testlib/log/written_logs.h"

namespace hvxtest {

using namespace batchlog;

namespace {

using hvx::platform::UniqueFd;

constexpr const char* kMoreThanOneName = "it has more than one name, and a re-write would empty it under the others too";
// Why the run's lines stop once another program made the log no batch log of ours: "later" when
// some of them had reached it, so the message never denies the lines it holds.
std::string wroteIntoIt(bool linesReachedIt) {
  return std::string("another program wrote into it during the run, so the run's ") +
         (linesReachedIt ? "later lines" : "lines") + " were not added to it";
}

// The log's name as every message gives it and the record keeps it: a name without a leading
// "/" is taken from the working folder, and said with that folder, so the user sees which
// folder was meant.
std::string wholePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return failed ? path : whole.string();
}

// A re-write of the log at `path` that the record, or what the log is, does not allow.
BatchLogRefusal rewriteRefused(const std::string& path, const RecordRefusal& refusal) {
  return BatchLogRefusal{refusal.why, refusal.kind, "cannot re-write " + path + ": " + refusal.why};
}

std::string cannotWrite(const std::string& path, const std::string& why) { return "cannot write " + path + ": " + why; }

bool failWith(std::string failure, std::string* error) {
  if (error) *error = std::move(failure);
  return false;
}

BatchLogRefusal refused(const std::string& path, const Refusal& refusal) {
  return BatchLogRefusal{refusal.why, BatchLogRefusalKind::kNotUsable, refusal.error(path)};
}

// Why emptying a log judged ours would lose what is not the program's to lose: the record does
// not show it as the program left it, or it has other names that would be emptied with it.
std::optional<RecordRefusal> emptyingRefusal(const WrittenLogs& record, const LogState& state) {
  if (state.seen.st_size == 0) return std::nullopt;
  if (std::optional<RecordRefusal> why = record.rewriteRefusal(state.recorded())) return why;
  if (state.seen.st_nlink > 1) return RecordRefusal{BatchLogRefusalKind::kRewriteOnly, kMoreThanOneName};
  return std::nullopt;
}

// Why lines cannot be added to the log at `path`, judged a moment ago: it cannot be opened for
// writing. Another program's lease on it is no reason here: the write waits for it a moment.
std::optional<Refusal> writingRefusal(const std::string& path) {
  hvx::platform::RegularFileFailure failure;
  const UniqueFd writer(hvx::platform::openRegularFile(path, O_WRONLY | O_APPEND, &failure));
  if (writer.get() >= 0 || isHeldBack(failure) || hvx::platform::isNothingThere(failure)) return std::nullopt;
  return Refusal{hvx::platform::regularFileProblem("it", failure)};
}

// The record could not take what a run did to the log at `path`.
std::string notNoted(const std::string& path, const std::string& why) {
  return "cannot note " + path + " in the record of batch logs: " + why;
}

int truncateToNothing(int fd) { return ::ftruncate(fd, 0) == 0 ? 0 : errno; }

}  // namespace

BatchLogRun::~BatchLogRun() { end(); }

void BatchLogRun::knowJudged(const JudgedLog& log) {
  knowsState_ = true;
  known_ = log.state.seen;
  localDisk_ = log.localDisk;
  size_ = log.state.seen.st_size;
  form_ = log.state.form;
  digest_ = log.state.digest;
}

void BatchLogRun::forgetLog() {
  knowsState_ = false;
  known_ = {};
  localDisk_ = false;
  size_ = 0;
  form_ = BatchLogForm{};
  digest_ = LogDigest{};
}

std::optional<BatchLogRefusal> BatchLogRun::begin(const std::string& name, BatchLogUse use,
                                                  const std::function<bool()>& stillWanted) {
  end();
  path_ = wholePath(name);
  vouched_ = false;
  leftUnfinished_ = false;
  wroteInto_ = false;
  lineReached_ = false;
  recordNotWritten_.clear();
  forgetLog();
  const bool rewrite = use == BatchLogUse::kRewrite;
  // The lock first, then the look that decides: what changes while the lock is waited for is seen.
  WrittenLogs record(WrittenLogs::Access::kChange);
  if (stillWanted && !stillWanted()) {
    const std::string why = "the run was called off while the record of batch logs was awaited";
    return BatchLogRefusal{why, BatchLogRefusalKind::kCalledOff, "cannot use " + path_ + ": " + why};
  }
  if (rewrite && record.lockRefusal()) return rewriteRefused(path_, *record.lockRefusal());
  if (std::optional<BatchLogRefusal> refusal = rewrite ? beginRewrite(record) : beginAppend(record)) return refusal;
  // The log is usable as judged; a record that cannot take the run's start only changes what a
  // later re-write can vouch for, and is told.
  if (std::string why; !record.commit(&why)) recordNotWritten_ = notNoted(path_, why);
  begun_ = true;
  return std::nullopt;
}

std::optional<BatchLogRefusal> BatchLogRun::beginAppend(WrittenLogs& record) {
  const Judgement judged = judgeLog(path_, ProofOfOurs{std::nullopt, &record});
  if (judged.refusal) return refused(path_, *judged.refusal);
  if (judged.log.missing) {
    if (std::optional<std::string> why = folderRefusal(path_)) return refused(path_, Refusal{std::move(*why)});
    vouched_ = true;   // everything it will hold is the run's; its first line makes it
    return std::nullopt;
  }
  if (const std::optional<Refusal> refusal = writingRefusal(path_)) return refused(path_, *refusal);
  knowJudged(judged.log);
  const std::optional<RecordRefusal> unvouched =
      record.lockRefusal() ? record.lockRefusal() : record.rewriteRefusal(judged.log.state.recorded());
  vouched_ = known_.st_size == 0 || !unvouched;
  // A log a run left unfinished keeps its entry: a re-write still says why it is refused.
  leftUnfinished_ = !vouched_ && unvouched->kind == BatchLogRefusalKind::kUnfinishedRun;
  if (vouched_) {
    record.note(path_, judged.log.state.recorded(), WrittenLogs::Run::kWriting);
  } else if (!leftUnfinished_) {
    record.forget(known_.st_dev, known_.st_ino, path_);
  }
  return std::nullopt;
}

std::optional<BatchLogRefusal> BatchLogRun::beginRewrite(WrittenLogs& record) {
  for (int look = 0; look < kLooks; ++look) {
    const Judgement judged = judgeLog(path_, ProofOfOurs{std::nullopt, &record});
    if (judged.refusal) return refused(path_, *judged.refusal);
    if (judged.log.missing) {
      if (std::optional<std::string> why = folderRefusal(path_)) return refused(path_, Refusal{std::move(*why)});
      const UniqueFd made(createNewLog(path_, O_WRONLY));
      if (made.get() < 0 && errno != EEXIST) {
        const std::string error = "cannot create " + path_ + ": " + std::strerror(errno);
        return BatchLogRefusal{error, BatchLogRefusalKind::kNotUsable, error};
      }
      continue;   // looked at like any other file, whoever made it
    }
    if (const std::optional<RecordRefusal> why = emptyingRefusal(record, judged.log.state))
      return rewriteRefused(path_, *why);
    const LastWrite emptied = writeJudged(path_, O_WRONLY, judged.log, truncateToNothing);
    if (emptied.outcome == LastWrite::Outcome::kChanged) continue;
    if (emptied.outcome == LastWrite::Outcome::kRefused) return refused(path_, *emptied.refusal);
    if (emptied.error != 0) {
      const std::string why = std::strerror(emptied.error);
      return BatchLogRefusal{why, BatchLogRefusalKind::kNotUsable, cannotWrite(path_, why)};
    }
    // Emptied by the run when it was found empty after the truncation: a line another program
    // appended at once is not the run's.
    forgetLog();
    known_ = emptied.afterSeen ? emptied.after : judged.log.state.seen;
    localDisk_ = judged.log.localDisk;
    knowsState_ = emptied.afterSeen && emptied.after.st_size == 0;
    vouched_ = knowsState_;
    if (vouched_) {
      record.note(path_, writtenLogState(known_, digest_), WrittenLogs::Run::kWriting);
    } else {
      record.forget(known_.st_dev, known_.st_ino, path_);
    }
    return std::nullopt;
  }
  return refused(path_, Refusal{kKeptChanging, true});
}

std::optional<JudgedLog> BatchLogRun::logAsKnown() const {
  if (!knowsState_ || !stillAsKnown(path_, known_)) return std::nullopt;
  return JudgedLog{false, localDisk_, LogState{known_, form_, digest_}};
}

bool BatchLogRun::lineRefused(const Refusal& refusal, std::string* error) {
  if (refusal.why != kNotABatchLog) return failWith(refusal.error(path_), error);
  // It was a batch log of ours when the run began, and is none now.
  wroteInto_ = true;
  vouched_ = false;
  return failWith(cannotWrite(path_, wroteIntoIt(lineReached_)), error);
}

bool BatchLogRun::line(const std::string& text, std::string* error) {
  if (!begun_) return failWith("cannot write the batch log: no run of it has begun", error);
  if (wroteInto_) return failWith(cannotWrite(path_, wroteIntoIt(lineReached_)), error);
  for (int look = 0; look < kLooks; ++look) {
    std::optional<JudgedLog> log = logAsKnown();
    if (!log) {   // changed since the run's last write, by whomever: read whole and judged again
      const Judgement judged = judgeLog(path_, ProofOfOurs{std::pair(size_, digest_.value()), nullptr});
      if (judged.refusal) return lineRefused(*judged.refusal, error);
      if (judged.log.missing) {
        const UniqueFd made(createNewLog(path_, O_WRONLY));
        if (made.get() < 0 && errno != EEXIST) return failWith("cannot create " + path_ + ": " + std::strerror(errno), error);
        continue;
      }
      // Vouched for still only while it holds just what the run knows it to hold.
      if (judged.log.state.seen.st_size != size_ || judged.log.state.digest.value() != digest_.value()) vouched_ = false;
      knowJudged(judged.log);
      log = judged.log;
    }
    // A last text a full disk cut short first gets the line ends it lacks.
    const std::string bytes = log->state.form.ending().value_or("") + text + "\r\n";
    const LastWrite written = writeJudged(path_, O_WRONLY | O_APPEND, *log, [&](int fd) {
      return hvx::platform::writeAll(fd, bytes) ? 0 : errno;
    });
    if (written.outcome == LastWrite::Outcome::kChanged) {
      knowsState_ = false;
      continue;
    }
    if (written.outcome == LastWrite::Outcome::kRefused) return failWith(written.refusal->error(path_), error);
    knowLine(log->state.seen, bytes, written);
    if (written.error != 0) return failWith(cannotWrite(path_, std::strerror(written.error)), error);
    lineReached_ = true;
    return true;
  }
  return failWith(Refusal{kKeptChanging, true}.error(path_), error);
}

void BatchLogRun::knowLine(const struct stat& before, std::string_view bytes, const LastWrite& written) {
  // What of the line reached the log (a full disk may cut it short): what the log grew by.
  const off_t grew = written.afterSeen ? written.after.st_size - before.st_size : 0;
  const std::string_view reached = bytes.substr(0, static_cast<size_t>(std::clamp<off_t>(grew, 0, bytes.size())));
  form_.take(reached);
  digest_.take(reached);
  size_ += static_cast<off_t>(reached.size());
  if (written.afterSeen) known_ = written.after;
  // The state after the write is the run's own only when nothing else can be in it: a lease was
  // held, or the log grew by just what the run wrote. Otherwise the next line reads it whole.
  knowsState_ = written.afterSeen && (written.alone || grew == static_cast<off_t>(reached.size()));
}

bool BatchLogRun::end(std::string* error) {
  if (!begun_) return true;
  begun_ = false;
  // Without the lock the changes below are not written: the failure is told, and this process
  // keeps why for a later re-write.
  WrittenLogs record(WrittenLogs::Access::kChange);
  struct stat now {};
  const bool there = ::stat(path_.c_str(), &now) == 0;
  if (vouched_ && knowsState_ && there && unchangedSince(known_, now)) {
    record.note(path_, writtenLogState(known_, digest_), WrittenLogs::Run::kEnded);
  } else if (!leftUnfinished_) {
    // The file the run knows is the one it wrote; another one now under its name is not.
    if (known_.st_ino != 0) record.forget(known_.st_dev, known_.st_ino, path_);
    if (there && !(known_.st_ino != 0 && hvx::platform::sameNode(now, known_))) record.forget(now.st_dev, now.st_ino);
  }
  std::string why;
  return record.commit(&why) || failWith(notNoted(path_, why), error);
}

std::optional<BatchLogRefusal> batchLogRefusal(const std::string& name, BatchLogUse use) {
  const std::string path = wholePath(name);
  const WrittenLogs record(WrittenLogs::Access::kRead);
  const Judgement judged = judgeLog(path, ProofOfOurs{std::nullopt, &record});
  if (judged.refusal) return refused(path, *judged.refusal);
  if (judged.log.missing) {   // nothing there yet
    if (std::optional<std::string> why = folderRefusal(path)) return refused(path, Refusal{std::move(*why)});
    return std::nullopt;
  }
  if (const std::optional<Refusal> refusal = writingRefusal(path)) return refused(path, *refusal);
  if (use == BatchLogUse::kRewrite) {
    if (const std::optional<RecordRefusal> why = emptyingRefusal(record, judged.log.state))
      return rewriteRefused(path, *why);
  }
  return std::nullopt;
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kAppend)) return failWith(refusal->error, error);
  return run.line(text, error);
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kRewrite)) return failWith(refusal->error, error);
  return true;
}

}  // namespace hvxtest
