#include "testlib/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/batch_log_open.h"
#include "testlib/log/written_logs.h"

namespace hvxtest {

using namespace batchlog;

namespace {

using hvx::platform::isNothingThere;
using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// The log's name as every message gives it and the record keeps it: a name without a leading
// "/" is taken from the working folder, and said with that folder, so the user sees which
// folder was meant.
std::string wholePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code failed;
  const std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return failed ? path : whole.string();
}

// A re-write of the log at `path` that the record does not allow.
BatchLogRefusal rewriteRefused(const std::string& path, const RecordRefusal& refusal) {
  return BatchLogRefusal{refusal.why, refusal.kind, "cannot re-write " + path + ": " + refusal.why};
}

bool failWith(const std::string& path, std::string failure, std::string* error) {
  if (failure.empty()) failure = "cannot write " + path + ": " + std::strerror(errno);
  if (error) *error = failure;
  return false;
}

BatchLogRefusal refused(const std::string& path, const Refusal& refusal) {
  return BatchLogRefusal{refusal.why, BatchLogRefusalKind::kNotUsable, refusal.error(path)};
}

}  // namespace

BatchLogRun::~BatchLogRun() { end(); }

std::optional<BatchLogRefusal> BatchLogRun::begin(const std::string& name, BatchLogUse use) {
  end();
  path_ = wholePath(name);
  vouched_ = false;
  leftUnfinished_ = false;
  expectedSize_ = 0;
  expected_ = LogDigest{};
  device_ = 0;
  inode_ = 0;
  const bool rewrite = use == BatchLogUse::kRewrite;
  // The lock first, then the look that decides: what changes while the lock is waited for is seen.
  WrittenLogs record(WrittenLogs::Access::kChange);
  if (rewrite && record.lockRefusal()) return rewriteRefused(path_, *record.lockRefusal());
  for (int look = 0;; ++look) {
    if (look == kLooks) return refused(path_, Refusal{kKeptChanging, true});
    OpenBatchLog log;
    std::string createError;
    if (const auto refusal = openBatchLog(path_, O_RDWR, false, Judging::kReadWhole, log, createError,
                                          ProofOfOurs{std::nullopt, &record}))
      return refused(path_, *refusal);
    if (log.file.get() < 0) {   // nothing there yet: a new file, where its folder takes one
      if (std::optional<std::string> why = folderRefusal(path_)) return refused(path_, Refusal{std::move(*why)});
      if (!rewrite) {
        vouched_ = true;   // everything it will hold is the run's; its first line makes it
        break;
      }
      if (const auto refusal = openBatchLog(path_, O_RDWR, true, Judging::kReadWhole, log, createError)) {
        if (!createError.empty()) return BatchLogRefusal{createError, BatchLogRefusalKind::kNotUsable, createError};
        return refused(path_, *refusal);
      }
    }
    device_ = log.seen.st_dev;
    inode_ = log.seen.st_ino;
    if (!rewrite) {
      expectedSize_ = log.seen.st_size;
      expected_ = log.digest;
      log.close();   // lets go of the lease before the record is written
      const std::optional<RecordRefusal> unvouched =
          record.lockRefusal() ? record.lockRefusal() : record.rewriteRefusal(log.state());
      vouched_ = log.seen.st_size == 0 || !unvouched;
      // A log a run left unfinished keeps its entry: a re-write still says why it is refused.
      leftUnfinished_ = !vouched_ && unvouched->kind == BatchLogRefusalKind::kUnfinishedRun;
      if (vouched_) {
        record.note(path_, log.state(), WrittenLogs::Run::kWriting);
      } else if (!leftUnfinished_) {
        record.forget(device_, inode_);
      }
      break;
    }
    // Emptying loses what the log holds: only what the record shows the program wrote, as it
    // left it, may go.
    if (log.seen.st_size > 0) {
      if (const std::optional<RecordRefusal> why = record.rewriteRefusal(log.state()))
        return rewriteRefused(path_, *why);
    }
    if (!log.stillAsJudged()) continue;
    if (::ftruncate(log.file.get(), 0) != 0) {
      const int why = errno;
      return BatchLogRefusal{std::strerror(why), BatchLogRefusalKind::kNotUsable,
                             "cannot write " + path_ + ": " + std::strerror(why)};
    }
    struct stat after {};
    vouched_ = ::fstat(log.file.get(), &after) == 0 && after.st_size == 0;
    if (vouched_ && log.sole) {
      rememberLog(after, BatchLogForm{}, LogDigest{});
    } else {
      forgetKnownLog();
    }
    log.close();
    if (vouched_) {
      record.note(path_, writtenLogState(after, LogDigest{}), WrittenLogs::Run::kWriting);
    } else {
      record.forget(device_, inode_);
    }
    break;
  }
  record.commit();
  begun_ = true;
  return std::nullopt;
}

bool BatchLogRun::line(const std::string& text, std::string* error) {
  if (!begun_) return failWith(path_, "cannot write the batch log: no run of it has begun", error);
  for (int look = 0; look < kLooks; ++look) {
    OpenBatchLog log;
    std::string createError;
    const ProofOfOurs runs{std::pair(expectedSize_, expected_.value()), nullptr};
    if (const auto refusal =
            openBatchLog(path_, O_RDWR | O_APPEND, true, Judging::kKnownWillDo, log, createError, runs))
      return failWith(path_, createError.empty() ? refusal->error(path_) : createError, error);
    // A last text a full disk cut short first gets the line ends it lacks.
    const std::string bytes = log.form.ending().value_or("") + text + "\r\n";
    if (!log.stillAsJudged()) continue;
    const bool written = hvx::platform::writeAll(log.file.get(), bytes);
    const int writeError = errno;
    struct stat after {};
    const bool seen = ::fstat(log.file.get(), &after) == 0;
    const off_t grew = seen ? after.st_size - log.seen.st_size : 0;
    const size_t reached = static_cast<size_t>(std::clamp<off_t>(grew, 0, static_cast<off_t>(bytes.size())));
    // What the run wrote, whatever else the log holds by now: its end compares the two.
    expected_.take(std::string_view(bytes).substr(0, reached));
    expectedSize_ += static_cast<off_t>(reached);
    device_ = log.seen.st_dev;
    inode_ = log.seen.st_ino;
    if (log.sole && seen && grew == static_cast<off_t>(reached)) {
      BatchLogForm form = log.form;
      LogDigest digest = log.digest;
      form.take(std::string_view(bytes).substr(0, reached));
      digest.take(std::string_view(bytes).substr(0, reached));
      rememberLog(after, form, digest);
    } else {
      forgetKnownLog();
    }
    errno = writeError;
    if (written && log.close()) return true;
    return failWith(path_, {}, error);
  }
  return failWith(path_, Refusal{kKeptChanging, true}.error(path_), error);
}

void BatchLogRun::end() {
  if (!begun_) return;
  begun_ = false;
  WrittenLogs record(WrittenLogs::Access::kChange);
  if (record.lockRefusal()) return;   // its entry, if any, no longer shows the log: refused later
  const std::optional<ReadBack> back = readBack(path_);
  if (back && vouched_ && back->seen.st_size == expectedSize_ && back->digest.value() == expected_.value()) {
    record.note(path_, writtenLogState(back->seen, back->digest), WrittenLogs::Run::kEnded);
  } else if (!leftUnfinished_) {
    if (back) record.forget(back->seen.st_dev, back->seen.st_ino);
    if (device_ != 0 || inode_ != 0) record.forget(device_, inode_);
  }
  record.commit();
}

std::optional<BatchLogRefusal> batchLogRefusal(const std::string& name, BatchLogUse use) {
  const std::string path = wholePath(name);
  const WrittenLogs record(WrittenLogs::Access::kRead);
  OpenBatchLog log;
  std::string unused;
  if (const auto refusal = openBatchLog(path, O_RDWR, false, Judging::kKnownWillDo, log, unused,
                                        ProofOfOurs{std::nullopt, &record}))
    return refused(path, *refusal);
  if (log.file.get() < 0) {   // nothing there yet
    if (std::optional<std::string> why = folderRefusal(path)) return refused(path, Refusal{std::move(*why)});
    return std::nullopt;
  }
  if (use == BatchLogUse::kRewrite && log.seen.st_size > 0) {
    log.close();
    if (const std::optional<RecordRefusal> why = record.rewriteRefusal(log.state())) return rewriteRefused(path, *why);
  }
  return std::nullopt;
}

bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kAppend)) return failWith(path, refusal->error, error);
  return run.line(text, error);
}

bool emptyBatchLog(const std::string& path, std::string* error) {
  BatchLogRun run;
  if (const auto refusal = run.begin(path, BatchLogUse::kRewrite)) return failWith(path, refusal->error, error);
  return true;
}

}  // namespace hvxtest
