#pragma once
// Line-by-line log files (the session log, the batch log): each write opens the file, writes
// one text followed by CR LF and closes it again, so a reader always finds a complete file and
// no handle is kept. The file is looked at before it is opened and opened without waiting,
// only when it is a regular file (a link to one included): a FIFO, a device or a folder under
// the log's name is refused with the reason, never waited on nor written. A missing file is
// created.
//
// The batch log has more rules, the same for HalvexDesk and for the tested computer: its file
// may be a file of the user's that a batch file merely names.
//   - It is written only when it is new or in the form of a batch log of this program (see
//     batch_log_form.h): every line of it, read to its end, is one that the log writer
//     produces, and it holds a result line or nothing but empty lines. Its last text may have
//     been cut short by a full disk; the next line first ends it. Anything else (a document,
//     even one indented like a comment, another program's log) is refused before anything is
//     written, and so is a link that leads nowhere (the file it would make is not the one the
//     user named), a file of the kernel's own file systems (/proc, /sys and the like), whatever
//     it reads as, and the program's record of its batch logs. A log of only comments, which
//     the form alone does not take for ours, is ours while it holds just what its run wrote or
//     what the record shows the program wrote.
//   - A re-write empties it only when it is missing or empty, or when the program's record
//     shows that the program wrote that very file and nothing changed it since
//     (written_logs.h): a form proves nothing, since a user's notes may hold a pasted result
//     line. Appending loses nothing and keeps the rule above.
//   - A log with more than one name (a hard link, a copy of a home made with "cp -al") that holds
//     something is not re-written: emptying it would empty it under its other names too.
//     Appending to it loses nothing and is allowed.
//   - The record costs a run, not a line (BatchLogRun): a run takes the record's lock once when
//     it starts and once when it ends, and what the log holds after the lock is taken decides.
//     At its end the record notes the log as the run knows it, without reading it again, when
//     it still shows the state the run left and held only what the record vouched for at the
//     start and what the run wrote; otherwise its entry goes. A run killed midway leaves a log
//     the record does not vouch for, and an entry that shows a run still writing it: a later
//     re-write refuses it and says that its last run's end was never noted, also after lines were
//     appended to it, until the user empties or removes it. A record that cannot be written at a
//     run's start or end (its lock not had, a file system that refuses the write) is told then,
//     with why, and never stops the run.
//   - A run knows what it wrote: the log's identity, size and times of last modification and
//     change after its own last write, and the form and digest of everything it holds. A line
//     that finds the log in that state is added without reading it, so a line costs the same on
//     a long log as on a short one; a log in any other state is read whole and judged again.
//     One that is then no longer a batch log of ours was written into by another program during
//     the run: that line and the run's later ones are not added to it.
// The log is judged on a descriptor opened for reading only (a file of the kernel's is refused
// before any open for writing), with no lease held, and written through a descriptor that looks
// at it once more just before the write (batch_log_write.h): on a disk of this computer's under
// a write lease where the kernel grants one, so no other program's change falls between that
// look and the write; where a program has it open for writing, it is tried again for a moment
// and then refused with that reason. Where no lease can be had (a network home, leases switched
// off) or programs only read it (a "tail -f"), the look comes just before the write. A name
// without a leading "/" is taken from the working folder, and every message names the log by its
// whole path.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "runtime/export.h"
#include "testlib/log/batch_log_form.h"
#include "testlib/log/written_logs.h"

namespace hvxtest {

namespace batchlog {
struct JudgedLog;
struct LastWrite;
struct Refusal;
}  // namespace batchlog

// How a run uses the batch log: adds lines to what it holds, or empties it first.
enum class BatchLogUse { kAppend, kRewrite };

// Why a file cannot take the batch log, and what kind of refusal it is (written_logs.h): the
// windows and the tested side choose their words by the kind, never by the text.
struct BatchLogRefusal {
  std::string why;
  BatchLogRefusalKind kind = BatchLogRefusalKind::kNotUsable;
  std::string error;          // the message naming the file, as the functions below give it
};

// Why the file at `path` cannot take a batch log used as `use` ("it is not a regular file",
// "it is a link that leads nowhere", "it is not a batch log of this program", "it is a file
// of the kernel (as in /proc or /sys)", "it kept changing while it was read", "its size is
// not what it holds", "it cannot be opened (Permission denied)", "it is the program's record
// of the batch logs it wrote", "another program has it open for writing", or, when nothing
// is there yet, "its folder <folder> does not exist" or "... cannot be written
// (<why>)"; for a re-write of a file that holds something, also the record's refusal:
// "this program has no record of writing it", that it was changed after the record last noted
// it, that the record cannot be used, that this process could not note its last write of it, or
// that the last run of this program that wrote it began and its end was never noted (see
// written_logs.h), and "it has more than one name, and a re-write would empty it under the
// others too"; nullopt when it can: nothing is there yet and its folder takes a new file, or it
// is a batch log of ours that can be used so.
HVX_EXPORT std::optional<BatchLogRefusal> batchLogRefusal(const std::string& path, BatchLogUse use);

// One run's use of a batch log, under the rules above.
class HVX_EXPORT BatchLogRun {
 public:
  BatchLogRun() = default;
  ~BatchLogRun();   // ends a run begun
  BatchLogRun(const BatchLogRun&) = delete;
  BatchLogRun& operator=(const BatchLogRun&) = delete;

  // The run starts. Under the record's lock (waited for at most 5 s, the window's events handled
  // meanwhile) the log is judged as it is then: in re-write mode it is emptied (a missing file is
  // created) and noted so; in append mode an entry that does not show it as it is goes. Nothing
  // is emptied without the lock. The refusal, with nothing written, otherwise: its `error` is
  // "cannot use <path>: <why>", "cannot use <path> as the batch log: <why>", "cannot create
  // <path>: <why>" or "cannot re-write <path>: <why>" (the record's refusal, or that its lock
  // cannot be had: busy, or the error). A run whose begin was refused writes no line. The
  // record's entry shows a run writing the log from its start (re-write: once emptied; append:
  // when the record vouches for the log) until end() notes it. A record that cannot take that
  // note does not stop the run: recordNotWritten() says why. `stillWanted`, when given, is
  // asked once the lock is had (its wait handles the window's events): a run no longer wanted
  // (its window closed meanwhile) touches nothing and is refused as kCalledOff.
  std::optional<BatchLogRefusal> begin(const std::string& path, BatchLogUse use,
                                       const std::function<bool()>& stillWanted = {});
  // Appends text + CR LF to the log (a missing file is created), without the record; a log
  // changed since the run's last write is judged again. False with "cannot create <path>: <why>",
  // "cannot write <path>: <why>" (as "File too large"), "cannot use <path> as the batch log:
  // <why>" (as "another program has it open for writing"), or, once another program made it
  // no batch log of ours, for this line and the rest of the run: "cannot write <path>: another
  // program wrote into it during the run, so the run's lines were not added to it" ("the run's
  // later lines" once a line of the run had reached it).
  bool line(const std::string& text, std::string* error = nullptr);
  // The run is over (ended, aborted or failed): under the record's lock the log is noted as
  // ended, as the run knows it, when it still shows the state the run left and holds only what
  // the record vouched for at the start and what this run wrote; otherwise its entry goes.
  // False when the record cannot take that (its lock not had, its write refused), with "cannot
  // note <path> in the record of batch logs: <why>" (worded for that moment: "another program
  // was using the record for more than 5 seconds" for a busy lock); the entry then still shows
  // the log as the start left it, and a re-write from this process says why (written_logs.h).
  bool end(std::string* error = nullptr);

  bool begun() const { return begun_; }
  // Why the record could not take the run's start ("cannot note <path> in the record of batch
  // logs: <why>"); "" when it did.
  const std::string& recordNotWritten() const { return recordNotWritten_; }
  const std::string& path() const { return path_; }

 private:
  std::optional<BatchLogRefusal> beginAppend(WrittenLogs& record);
  std::optional<BatchLogRefusal> beginRewrite(WrittenLogs& record);
  // The log as the run knows it, when it still shows the state the run left; nullopt otherwise.
  std::optional<batchlog::JudgedLog> logAsKnown() const;
  void knowJudged(const batchlog::JudgedLog& log);
  void forgetLog();
  void knowLine(const struct stat& before, std::string_view bytes, const batchlog::LastWrite& written);
  bool lineRefused(const batchlog::Refusal& refusal, std::string* error);

  std::string path_;
  std::string recordNotWritten_;
  bool begun_ = false;
  bool vouched_ = false;      // the log holds only what the record vouched for when the run began and what it wrote
  bool leftUnfinished_ = false;   // it was left by a run whose end was never noted: its entry stays as it is
  bool wroteInto_ = false;    // another program made the log no batch log of ours during the run
  bool lineReached_ = false;  // a whole line of the run reached the log
  // What the run knows of the log: the file last judged or written and its state after the run's
  // last write (while knowsState_), the file system it lies on, and the size, form and digest of
  // what the run holds it to hold.
  bool knowsState_ = false;
  struct stat known_ {};
  bool localDisk_ = false;
  off_t size_ = 0;
  BatchLogForm form_;
  LogDigest digest_;
};

// A run of one line: begin (append) + line + end. False with the errors of line() and begin().
HVX_EXPORT bool appendBatchLogLine(const std::string& path, const std::string& text, std::string* error = nullptr);

// A run that only empties the log: begin (re-write) + end, with the errors of begin().
HVX_EXPORT bool emptyBatchLog(const std::string& path, std::string* error = nullptr);

}  // namespace hvxtest
