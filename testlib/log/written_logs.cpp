#include "testlib/log/written_logs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/message_pump.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "testlib/log/unwritten_changes.h"

namespace hvxtest {
namespace {

using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// The record's first line. The first form had no mark of a run writing the log; it is still read.
constexpr std::string_view kHeader = "Halvex batch log record 2";
constexpr std::string_view kFirstFormHeader = "Halvex batch log record 1";
// Far more than kMaxWrittenLogs entries of the longest paths take: a larger file is no record.
constexpr size_t kMaxRecordBytes = 4 << 20;
// Another program holds the lock only while it reads and replaces the record and looks at one
// log (twice a run); one that holds it longer (stopped, or stuck on a slow disk) is not waited
// for without end, and the window's events are handled while it is waited for.
constexpr auto kLockWait = std::chrono::seconds(5);

constexpr const char* kNoRecord = "this program has no record of writing it";
// Said by a program that has only the record: the log may have been changed by another program,
// or by a run of this program whose start or end the record could not take.
constexpr const char* kChangedSince =
    "it was changed after this program last noted it in its record of batch logs (by another program, or by a run "
    "of this program that could not be noted there)";
// Before a run the user may try again; at a run's start or end it only tells what was so then.
constexpr const char* kRecordBusy = "another program is using the record of batch logs; try again in a moment";
const std::string kRecordWasBusy =
    "another program was using the record for more than " + std::to_string(kLockWait.count()) + " seconds";
constexpr const char* kUnfinishedRun =
    "the last run of this program that wrote it began and its end was never noted (the program was stopped, the "
    "computer went down, or the record of batch logs could not be written then), so it cannot vouch for what the "
    "log holds; empty or remove the file yourself to re-write it, or choose another log file";
constexpr const char* kEmptyOrRemove = "empty or remove the file yourself to re-write it, or choose another log file";

bool sameState(const WrittenLogState& a, const WrittenLogState& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.digest == b.digest;
}

// The file's state on the disk now, as far as it shows without reading it.
bool stillAsNoted(const std::string& path, const WrittenLogState& noted) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return false;
  WrittenLogState state = writtenLogState(now, {});
  state.digest = noted.digest;
  return sameState(state, noted);
}

// The file noted is still the one under the name noted (links followed).
bool stillNamed(const std::string& path, const WrittenLogState& noted) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == noted.device && now.st_ino == noted.inode;
}

// A path on one line: "%", the controls and DEL as "%XX".
std::string escaped(const std::string& path) {
  std::string out;
  char hex[4];
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '%') {
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned byte = 0;
    const char* digits = text.data() + i + 1;
    if (i + 2 >= text.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) return std::nullopt;
    out += static_cast<char>(byte);
    i += 2;
  }
  return out;
}

// The next word of `line` up to a blank, as a number; false when it is none.
template <typename Number>
bool takeNumber(std::string_view& line, Number& value, int base = 10) {
  const size_t end = line.find(' ');
  if (end == std::string_view::npos || end == 0) return false;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + end, value, base);
  if (ec != std::errc() || ptr != line.data() + end) return false;
  line.remove_prefix(end + 1);
  return true;
}

// "<device> <inode> <size> <seconds> <nanoseconds> <digest in hex> <run> <path>", where <run> is
// 1 while a run is writing the log and 0 once it ended; the first form has no <run>.
std::string entryLine(const WrittenLogState& s, WrittenLogs::Run run, const std::string& path) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%ju %ju %jd %jd %ld %016" PRIx64 " %d ", static_cast<uintmax_t>(s.device),
                static_cast<uintmax_t>(s.inode), static_cast<intmax_t>(s.size),
                static_cast<intmax_t>(s.modified.tv_sec), static_cast<long>(s.modified.tv_nsec), s.digest,
                run == WrittenLogs::Run::kWriting ? 1 : 0);
  return numbers + escaped(path) + "\n";
}

bool parseEntry(std::string_view line, bool firstForm, WrittenLogState& s, WrittenLogs::Run& run, std::string& path) {
  uintmax_t device = 0, inode = 0;
  intmax_t size = 0, seconds = 0;
  long nanoseconds = 0;
  unsigned writing = 0;
  if (!takeNumber(line, device) || !takeNumber(line, inode) || !takeNumber(line, size) || !takeNumber(line, seconds) ||
      !takeNumber(line, nanoseconds) || !takeNumber(line, s.digest, 16) || (!firstForm && !takeNumber(line, writing)) ||
      line.empty() || size < 0 || nanoseconds < 0 || nanoseconds > 999999999 || writing > 1)
    return false;
  run = writing == 1 ? WrittenLogs::Run::kWriting : WrittenLogs::Run::kEnded;
  const std::optional<std::string> name = unescaped(line);
  if (!name || name->empty() || name->front() != '/') return false;
  s.device = static_cast<dev_t>(device);
  s.inode = static_cast<ino_t>(inode);
  s.size = static_cast<off_t>(size);
  s.modified = {static_cast<time_t>(seconds), nanoseconds};
  path = *name;
  return true;
}

// The record's lock: a regular file of our own beside it, never followed when a link, never
// written; a FIFO or a device under its name is not opened. It is opened for writing, since
// flock over NFS is a byte-range lock, and an exclusive one needs a descriptor open for writing.
// -1 with why no lock can be had: busy, or the lock file named with the error.
int takeLock(RecordRefusal& why) {
  const std::string path = writtenLogsLockPath();
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
  RegularFileFailure failure{RegularFileFailure::Kind::kCannotOpen, errno};
  if (fd.get() < 0 && errno == EEXIST) fd.reset(hvx::platform::openRegularFile(path, O_RDWR | O_NOFOLLOW, &failure));
  const std::string lock = "the lock of the record of the batch logs this program wrote, " + path;
  if (fd.get() < 0) {
    why = {BatchLogRefusalKind::kRewriteOnly,
           lock + ", cannot be had (" + hvx::platform::regularFileProblem("it", failure) + ")"};
    return -1;
  }
  if (!hvx::platform::lockWithin(fd.get(), kLockWait, &hvx::platform::messagePump())) {
    // Held all through the wait: another program is at work on the record, nothing is wrong.
    why = errno == EWOULDBLOCK
              ? RecordRefusal{BatchLogRefusalKind::kRecordBusy, kRecordBusy}
              : RecordRefusal{BatchLogRefusalKind::kRewriteOnly,
                              lock + ", cannot be had (it cannot be locked: " + std::strerror(errno) + ")"};
    return -1;
  }
  return fd.release();
}

// True when the name `path` itself (never followed) is the node `info` describes.
bool namesNode(const std::string& path, const struct stat& info) {
  struct stat there {};
  return ::lstat(path.c_str(), &there) == 0 && hvx::platform::sameNode(there, info);
}

}  // namespace

void LogDigest::take(std::string_view bytes) {
  for (const char c : bytes) {
    value_ ^= static_cast<unsigned char>(c);
    value_ *= 1099511628211ULL;
  }
}

WrittenLogState writtenLogState(const struct stat& info, const LogDigest& digest) {
  return WrittenLogState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, digest.value()};
}

std::string writtenLogsRecordPath() {
  return hvx::platform::joinPath(hvx::platform::userDataFolder(false), kWrittenLogsRecordName);
}

std::string writtenLogsLockPath() {
  return hvx::platform::joinPath(hvx::platform::userDataFolder(false), kWrittenLogsLockName);
}

bool isWrittenLogsFile(const struct stat& info) {
  return namesNode(writtenLogsRecordPath(), info) || namesNode(writtenLogsLockPath(), info);
}

WrittenLogs::WrittenLogs(Access access) {
  if (access == Access::kChange) {
    hvx::platform::userDataFolder(true);   // the record is made there
    RecordRefusal why;
    lock_.reset(takeLock(why));
    if (lock_.get() < 0) lockRefusal_ = why;
  }
  load();
  writable_ = lock_.get() >= 0 && !unreadable_;
}

void WrittenLogs::load() {
  const std::string path = writtenLogsRecordPath();
  RegularFileFailure failure;
  const UniqueFd file(hvx::platform::openRegularFile(path, O_RDONLY | O_NOFOLLOW, &failure));
  if (file.get() < 0) {
    if (!hvx::platform::isNothingThere(failure)) unreadable_ = hvx::platform::regularFileProblem("it", failure);
    return;
  }
  const std::optional<std::string> text = hvx::platform::readAtMost(file.get(), kMaxRecordBytes + 1);
  if (!text) {
    unreadable_ = hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, errno});
    return;
  }
  std::string_view rest = *text;
  const bool firstForm = rest.substr(0, kFirstFormHeader.size() + 1) == std::string(kFirstFormHeader) + "\n";
  const bool headed = firstForm || rest.substr(0, kHeader.size() + 1) == std::string(kHeader) + "\n";
  if (text->size() > kMaxRecordBytes || !headed) {
    unreadable_ = "it is not a record of this program";
    return;
  }
  rest.remove_prefix((firstForm ? kFirstFormHeader : kHeader).size() + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    Entry entry;
    if (end == std::string_view::npos ||
        !parseEntry(rest.substr(0, end), firstForm, entry.state, entry.run, entry.path)) {
      unreadable_ = "it is not a record of this program";
      entries_.clear();
      return;
    }
    entries_.push_back(std::move(entry));
    rest.remove_prefix(end + 1);
  }
}

std::optional<RecordRefusal> WrittenLogs::rewriteRefusal(const WrittenLogState& state) const {
  const auto notVouched = [](std::string why) {
    return RecordRefusal{BatchLogRefusalKind::kRewriteOnly, std::move(why)};
  };
  if (unreadable_) {
    return notVouched("the record of the batch logs this program wrote, " + writtenLogsRecordPath() +
                      ", cannot be used (" + *unreadable_ + ")");
  }
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.state.device == state.device && e.state.inode == state.inode;
  });
  // An entry whose file is gone from its name speaks of a file removed since: its inode may
  // now be another file's.
  const bool known = entry != entries_.end() && stillNamed(entry->path, entry->state);
  if (known && sameState(entry->state, state)) return std::nullopt;
  // What this process did to the file and could not note says more than the record.
  if (const std::optional<std::string> why = unwritten::why(state.device, state.inode)) {
    return notVouched("this program could not note in its record of batch logs what it last wrote into it (" + *why +
                      "), so it cannot vouch for what the log holds; " + kEmptyOrRemove);
  }
  if (!known) return notVouched(kNoRecord);
  if (entry->run == Run::kWriting) return RecordRefusal{BatchLogRefusalKind::kUnfinishedRun, kUnfinishedRun};
  return notVouched(kChangedSince);
}

void WrittenLogs::note(const std::string& path, const WrittenLogState& state, Run run) {
  if (path.empty() || path.front() != '/') {   // no whole path (the working folder is gone): unproven
    forget(state.device, state.inode);
    return;
  }
  std::erase_if(entries_, [&](const Entry& e) {
    return (e.state.device == state.device && e.state.inode == state.inode) || e.path == path;
  });
  entries_.push_back(Entry{state, path, run});
  changed_ = true;
  touched_.push_back(Touched{state.device, state.inode, path});
}

void WrittenLogs::forget(dev_t device, ino_t inode, const std::string& wroteAs) {
  const size_t gone = std::erase_if(
      entries_, [&](const Entry& e) { return e.state.device == device && e.state.inode == inode; });
  if (gone > 0) changed_ = true;
  touched_.push_back(Touched{device, inode, wroteAs});
}

bool WrittenLogs::commit(std::string* error) {
  const bool changes = changed_;
  std::string why;
  const bool written = write(why);
  // The files touched here: once the record is written it tells of them again; when it could not
  // be, this process keeps why for those it wrote. A commit that had nothing to write notes nothing,
  // and what was kept stays.
  for (const Touched& file : touched_) {
    if (written && changes) {
      unwritten::drop(file.device, file.inode);
    } else if (!written && !file.path.empty()) {
      unwritten::keep(file.device, file.inode, file.path, why);
    }
  }
  touched_.clear();
  if (!written && error) *error = why;
  return written;
}

bool WrittenLogs::write(std::string& error) {
  if (!changed_) return true;
  const std::string path = writtenLogsRecordPath();
  if (!writable_) {
    // Said at a run's start or end: there is nothing to try again then.
    const bool busy = !unreadable_ && lockRefusal_ && lockRefusal_->kind == BatchLogRefusalKind::kRecordBusy;
    error = busy ? kRecordWasBusy
                 : "the record of the batch logs this program wrote, " + path + ", cannot be changed (" +
                       unreadable_.value_or(lockRefusal_ ? lockRefusal_->why : "it cannot be locked") + ")";
    return false;
  }
  // A run's entry stays while its log keeps its name, whatever the run wrote: should the run never
  // end, it still tells why the log is refused.
  std::erase_if(entries_, [](const Entry& e) {
    return e.run == Run::kWriting ? !stillNamed(e.path, e.state) : !stillAsNoted(e.path, e.state);
  });
  if (entries_.size() > kMaxWrittenLogs)
    entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kMaxWrittenLogs));
  std::string text = std::string(kHeader) + "\n";
  for (const Entry& e : entries_) text += entryLine(e.state, e.run, e.path);
  // The record is the program's own: a link put in its place is replaced, never written through.
  if (!hvx::platform::writeFileAtomically(path, text, &error, hvx::platform::AtLink::kReplaceIt)) return false;
  changed_ = false;
  return true;
}

}  // namespace hvxtest
