#pragma once
// A batch log opened for a write under the rule of log_file.h: looked at on a descriptor opened
// for reading only (a file of the kernel's and the record are refused before any open for
// writing), opened for writing and judged on that descriptor, under a write lease where one can
// be had, so no other program changes it between the look and the write; and a log read back
// whole. Used by log_file.cpp only.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/unique_fd.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/written_logs.h"

namespace hvxtest::batchlog {

inline constexpr int kLooks = 4;   // how often a log that changed is looked at again
inline constexpr const char* kKeptChanging = "it kept changing while it was read";

// Makes a new, empty file of our own at `path`: never through a link, never over a file that
// appeared meanwhile. -1 with errno otherwise (EEXIST when something is there now).
int createNewLog(const std::string& path, int access);

// Why nothing can be created at `path` because of its folder; nullopt when a file can be.
std::optional<std::string> folderRefusal(const std::string& path);

// How a log is judged: by what this process knows of it when that still holds (enough to add
// a line), or read whole (what decides an emptying).
enum class Judging { kKnownWillDo, kReadWhole };

// What shows a log to be the program's besides its form (a log of only comments is in the form,
// but holds no result line yet): what its run expects it to hold (what it held when the run
// began, judged ours then, and what the run wrote since), or the record's entry for it.
struct ProofOfOurs {
  std::optional<std::pair<off_t, uint64_t>> runsBytes;   // size and digest
  const WrittenLogs* record = nullptr;

  bool proves(const struct stat& seen, const LogDigest& digest) const {
    if (runsBytes && runsBytes->first == seen.st_size && runsBytes->second == digest.value()) return true;
    return seen.st_size > 0 && record && !record->rewriteRefusal(writtenLogState(seen, digest));
  }
};

// A batch log opened for writing: the form and digest of what it holds and the state it was
// judged in. `sole` while it holds a write lease: no other open of the file exists, and any
// other waits until the log is closed.
struct OpenBatchLog {
  hvx::platform::UniqueFd file{-1};
  bool sole = false;
  BatchLogForm form;
  LogDigest digest;
  struct stat seen {};

  OpenBatchLog() = default;
  ~OpenBatchLog() { close(); }
  OpenBatchLog(const OpenBatchLog&) = delete;
  OpenBatchLog& operator=(const OpenBatchLog&) = delete;

  WrittenLogState state() const { return writtenLogState(seen, digest); }
  // Lets go of the lease, then of the file: other programs' opens go on. Closing alone would
  // keep the lease while a copy of the descriptor lives on in a child process.
  bool close();
  // Without a lease, the look just before the write: still the state judged.
  bool stillAsJudged() const;
};

// Why the batch log at `path` cannot be used, and how an error names it: as a file, or, for
// what it is or holds, as the batch log.
struct Refusal {
  std::string why;
  bool asBatchLog = false;
  std::string error(const std::string& path) const {
    return "cannot use " + path + (asBatchLog ? " as the batch log: " : ": ") + why;
  }
};

// The batch log at `path` opened with `access` (O_RDWR, with O_APPEND when wanted) and judged
// (see the top of this file). A missing file is created when `create` is set; otherwise
// `log.file` stays closed. The refusal, or `createError` when a file cannot be made.
std::optional<Refusal> openBatchLog(const std::string& path, int access, bool create, Judging judging,
                                    OpenBatchLog& log, std::string& createError, const ProofOfOurs& proof = {});

// What a run's log holds at its end, read back from the disk: its state and the digest of its
// bytes; nullopt when it is gone or cannot be read whole in one state. It is read under a read
// lease where one can be had, so that no program writes it while it is read.
struct ReadBack {
  struct stat seen {};
  LogDigest digest;
};

std::optional<ReadBack> readBack(const std::string& path);

// What this process knows of a log it wrote, byte for byte, while no other program could change
// it (see batch_log_open.cpp); forgetting it makes the next line read the log whole.
void rememberLog(const struct stat& info, const BatchLogForm& form, const LogDigest& digest);
void forgetKnownLog();

}  // namespace hvxtest::batchlog
