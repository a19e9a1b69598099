#pragma once
// The program's record of the batch logs it wrote: what alone lets a re-write empty a file.
// A batch file may name any file as its log, and neither a name nor a form proves that a file
// is ours (a user's notes may hold a result line pasted from a log). So after every write to a
// batch log the program notes the state it left the file in: its device and inode, its size,
// its time of last modification and a digest of everything it holds. A file still in the state
// noted holds exactly what the program wrote; any other file that holds something is not
// emptied (testlib/log/log_file.h).
//
// The record is one file in the data folder (platform::userDataFolder(), so the tested side
// keeps its own), "WrittenBatchLogs.record", shared by every program writing there: a change
// takes an exclusive flock on "WrittenBatchLogs.record.lock" beside it, reads the record and
// writes it whole through a temporary file and a rename (as the settings are written), so a
// reader finds the old record or the new one, never a part, and no program loses another's
// entry. A run of the batch log changes it twice: when it starts and when it ends
// (BatchLogRun in log_file.h); the lines between touch neither the record nor its lock. It
// keeps one entry per file, only while the file is still in the state noted, and at most
// kMaxWrittenLogs entries (the oldest go first).
//
// It proves only what it can read: a missing record holds no entry, and a record that cannot
// be read or is not in its form is left as it is (never replaced) while every re-write is
// refused with that reason. The log is written first and its entry after, so a program killed
// between the two leaves a log in a state that is not the one noted: refused, never emptied.
//
// An entry also says whether a run is writing its log: set when the run begins, cleared when its
// end notes the log. A log whose entry still says so and that is no longer as noted was left by
// a run whose end was never noted (the program stopped, the computer down, or the record could
// not be written then): refused with that reason, since nobody but the user knows what it holds
// now. Such an entry stays while its file keeps its name, changed or not, so the reason is still
// known later. Entries of the first form of the record (no such mark) are read as ended runs.
//
// A change the record could not take (its lock not had, a file system that refuses the write)
// is kept by the process that made it, with why, until a later change of the same file is
// written (unwritten_changes.h): while the record does not vouch for the file, a re-write from
// this process is refused with that reason, never with what the stale record would suggest. A
// program that has only the record cannot tell a log another program changed from one a run of
// this program wrote into unnoted, and says what holds for both.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"
#include "runtime/export.h"

namespace hvxtest {

inline constexpr char kWrittenLogsRecordName[] = "WrittenBatchLogs.record";
inline constexpr char kWrittenLogsLockName[] = "WrittenBatchLogs.record.lock";
inline constexpr std::size_t kMaxWrittenLogs = 64;

// A digest of a file's bytes (64-bit FNV-1a), continued as bytes are appended: a run adds line
// after line without the log being read again. It guards against changes the times do not
// show (a file system that keeps whole seconds), not against a forger.
class LogDigest {
 public:
  void take(std::string_view bytes);
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 14695981039346656037ULL;
};

// A batch log's state as the record notes it.
struct WrittenLogState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  uint64_t digest = 0;
};

// The state of the open file `info` describes, holding the bytes `digest` took.
WrittenLogState writtenLogState(const struct stat& info, const LogDigest& digest);

// What kind of refusal a batch log meets, so that every window and the tested side choose their
// words by it.
enum class BatchLogRefusalKind {
  kNotUsable,      // no batch log may be written into it at all
  kRewriteOnly,    // it may be appended to; the record does not let it be emptied
  kRecordBusy,     // another program is using the record: nothing is wrong with the log
  kUnfinishedRun,  // the last run of this program that wrote it began and its end was never noted
  kCalledOff,      // the run was no longer wanted once the record's lock was had: nothing was done
};

// Why the record lets no file be emptied now: its words and their kind (never kNotUsable).
struct RecordRefusal {
  BatchLogRefusalKind kind = BatchLogRefusalKind::kRewriteOnly;
  std::string why;

  bool operator==(const RecordRefusal&) const = default;
};

// The record and its lock file in this program's data folder.
HVX_EXPORT std::string writtenLogsRecordPath();
HVX_EXPORT std::string writtenLogsLockPath();

// True when `info` is the record or its lock file: neither is ever a batch log.
bool isWrittenLogsFile(const struct stat& info);

// The record as read at one moment, and the changes to be written back.
class WrittenLogs {
 public:
  enum class Access {
    // The record as it is now, read without the lock (it is only ever replaced whole);
    // commit() writes nothing.
    kRead,
    // The record read under its lock, held until this object goes, for changes commit()
    // writes. When no lock can be had, it is read as kRead does and commit() writes nothing:
    // the files whose entries it would have changed then no longer match them, and are refused.
    // The lock is waited for at most 5 s, the window's events handled meanwhile.
    kChange,
  };
  explicit WrittenLogs(Access access);
  WrittenLogs(const WrittenLogs&) = delete;
  WrittenLogs& operator=(const WrittenLogs&) = delete;

  // Whether a run is writing the log an entry notes: from its begin until its end notes it.
  enum class Run { kWriting, kEnded };

  // Why a file in `state` may not be emptied: "this program has no record of writing it",
  // "it was changed after this program last noted it in its record of batch logs (by another
  // program, or by a run of this program that could not be noted there)", "the record of the
  // batch logs this program wrote, <path>, cannot be used (<why>)", or, when this process could
  // not write its last change of that very file, "this program could not note in its record of
  // batch logs what it last wrote into it (<why>), ..." (all kRewriteOnly); kUnfinishedRun when
  // its entry shows a run writing it and it is no longer as noted ("the last run of this program
  // that wrote it began and its end was never noted (...); empty or remove the file yourself to
  // re-write it, or choose another log file"); nullopt when its entry shows this state.
  std::optional<RecordRefusal> rewriteRefusal(const WrittenLogState& state) const;
  // The program left the file at `path` in `state`, with a run writing it or not; its earlier
  // entry goes. A path without a leading "/" is not noted (the entry could not be found again),
  // and the file's entry goes.
  void note(const std::string& path, const WrittenLogState& state, Run run);
  // The file (device, inode) holds what the program cannot vouch for: its entry goes. `wroteAs`
  // is the name this process wrote it under, "" when it did not write it: should the record not
  // take this, the process keeps why for that file.
  void forget(dev_t device, ino_t inode, const std::string& wroteAs = {});
  // With kChange: why its lock could not be had; nullopt when it is held. kRecordBusy, "another
  // program is using the record of batch logs; try again in a moment", when another program held
  // it all through the wait; otherwise kRewriteOnly, naming the lock file and the error.
  const std::optional<RecordRefusal>& lockRefusal() const { return lockRefusal_; }
  // Writes the record whole when it changed and may be written, after dropping the entries
  // whose files are gone or changed; false with why (the record is then as it was, and this
  // process keeps why for the files it noted or forgot as written here). Why is said for the
  // moment of a run's start or end: "another program was using the record for more than 5
  // seconds" when its lock was busy all through the wait, otherwise "the record of the batch logs
  // this program wrote, <path>, cannot be changed (<why>)" or the error of its write.
  bool commit(std::string* error = nullptr);

  // A file noted or forgotten: its identity and the name this process wrote it under ("" when
  // it did not write it).
  struct Touched {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
  };

 private:
  struct Entry {
    WrittenLogState state;
    std::string path;
    Run run = Run::kEnded;
  };
  void load();
  bool write(std::string& error);

  hvx::platform::UniqueFd lock_{-1};
  bool writable_ = false;             // locked, and read or missing
  std::optional<std::string> unreadable_;  // why the record cannot be read
  std::optional<RecordRefusal> lockRefusal_;  // why its lock could not be had
  std::vector<Entry> entries_;        // oldest first
  bool changed_ = false;
  std::vector<Touched> touched_;      // the files noted or forgotten since the last commit
};

}  // namespace hvxtest
