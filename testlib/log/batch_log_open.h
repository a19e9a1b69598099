#pragma once
// A batch log looked at and judged under the rule of log_file.h, before anything is written: on a
// descriptor opened for reading only (a file of the kernel's and the record are refused before
// any open for writing) and with no lease held, so reading a long log keeps no other program
// waiting. The write that follows (batch_log_write.h) looks once more, just before it writes.
// Used by log_file.cpp only.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/regular_file.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/written_logs.h"

namespace hvxtest::batchlog {

inline constexpr int kLooks = 4;   // how often a log that changed is looked at again
inline constexpr const char* kKeptChanging = "it kept changing while it was read";
inline constexpr const char* kNotABatchLog = "it is not a batch log of this program";
inline constexpr const char* kWriterHoldsIt = "another program has it open for writing";

// Why the batch log at `path` cannot be used, and how an error names it: as a file, or, for
// what it is or holds, as the batch log.
struct Refusal {
  std::string why;
  bool asBatchLog = false;
  std::string error(const std::string& path) const {
    return "cannot use " + path + (asBatchLog ? " as the batch log: " : ": ") + why;
  }
};

// True when `now` shows the file `then` described unchanged: the same file, of the same size,
// with the same times of last modification and of last change (which a write, a truncation, a
// change of its times and a new name all move).
bool unchangedSince(const struct stat& then, const struct stat& now);

// A batch log at one moment: its state and the form and digest of everything it holds.
struct LogState {
  struct stat seen {};
  BatchLogForm form;
  LogDigest digest;

  WrittenLogState recorded() const { return writtenLogState(seen, digest); }
};

// What shows a log to be the program's besides its form (a log of only comments is in the form,
// but holds no result line yet): the size and digest of what its run left in it, or the record's
// entry for it.
struct ProofOfOurs {
  std::optional<std::pair<off_t, uint64_t>> runsBytes;
  const WrittenLogs* record = nullptr;

  bool proves(const struct stat& seen, const LogDigest& digest) const {
    if (runsBytes && runsBytes->first == seen.st_size && runsBytes->second == digest.value()) return true;
    return seen.st_size > 0 && record && !record->rewriteRefusal(writtenLogState(seen, digest));
  }
};

// A batch log judged ours, or nothing there.
struct JudgedLog {
  bool missing = false;
  bool localDisk = false;   // on a file system of this computer's disks: a lease there speaks for every open
  LogState state;
};

// What looking at the log found: the refusal, or the log judged.
struct Judgement {
  std::optional<Refusal> refusal;
  JudgedLog log;
};

// Looks at the batch log at `path` and reads it whole: refused when it is a file of the kernel's,
// the record, not a regular file, not in the form (unless `proof` shows it ours), or when another
// program holds it or keeps changing it.
Judgement judgeLog(const std::string& path, const ProofOfOurs& proof);

// The log at `path` is still the file `known` describes, unchanged since, seen without reading
// it: a line may then be added by what is known of it.
bool stillAsKnown(const std::string& path, const struct stat& known);

// True when an open failed because another program holds a lease on the file: it would wait.
bool isHeldBack(const hvx::platform::RegularFileFailure& failure);

// A short wait for a program that has the log open for writing, or holds a lease on it, to let go.
class WriterWait {
 public:
  // False once the wait is over; otherwise sleeps a moment first.
  bool aMoment();

 private:
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// Makes a new, empty file of our own at `path`: never through a link, never over a file that
// appeared meanwhile. -1 with errno otherwise (EEXIST when something is there now).
int createNewLog(const std::string& path, int access);

// Why nothing can be created at `path` because of its folder; nullopt when a file can be.
std::optional<std::string> folderRefusal(const std::string& path);

}  // namespace hvxtest::batchlog
