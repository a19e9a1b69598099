#include "testlib/log/batch_log_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "testlib/log/kernel_files.h"

namespace hvxtest::batchlog {
namespace {

using hvx::platform::RegularFileFailure;
using hvx::platform::UniqueFd;

// How much of a batch log is read at a time while it is looked at: a log of many runs is
// read whole, but never held whole.
constexpr size_t kPieceBytes = 64 * 1024;
// How far a log may grow while it is read before it counts as changed: a file another program
// keeps writing is refused rather than read for ever.
constexpr off_t kGrowthWhileRead = 1 << 20;

// How long a program that has the log open for writing (or holds a lease on it) is waited for.
constexpr std::chrono::milliseconds kWriterWait{200};
constexpr std::chrono::milliseconds kWriterRetry{2};

constexpr const char* kKernelFile = "it is a file of the kernel (as in /proc or /sys)";
constexpr const char* kSizeNotWhatItHolds = "its size is not what it holds";
constexpr const char* kTheRecord = "it is the program's record of the batch logs it wrote";

std::string cannotRead(int error) {
  return hvx::platform::regularFileProblem("it", {RegularFileFailure::Kind::kCannotRead, error});
}

// One look at the log: refused, gone, held by another program's lease, changed while it was
// read (to be looked at again), or judged.
struct Look {
  enum class Outcome { kJudged, kRefused, kMissing, kHeldBack, kChanged };
  Outcome outcome = Outcome::kJudged;
  std::optional<Refusal> refusal;
  JudgedLog log;
};

Look refusedLook(std::string why, bool asBatchLog = true) {
  return Look{Look::Outcome::kRefused, Refusal{std::move(why), asBatchLog}, {}};
}

Look lookOf(Look::Outcome outcome) { return Look{outcome, std::nullopt, {}}; }

// Reads the open file at `fd` to its end, however large it says it is, into `state`; what it
// says of the file otherwise: a refusal, or that it changed while it was read.
Look readWhole(int fd, const struct stat& before, LogState& state) {
  std::string piece(kPieceBytes, '\0');
  off_t at = 0;   // the bytes read
  for (;;) {
    if (at > before.st_size + kGrowthWhileRead) return lookOf(Look::Outcome::kChanged);
    ssize_t got;
    do {
      got = ::pread(fd, piece.data(), piece.size(), at);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return refusedLook(cannotRead(errno));
    if (got == 0) break;
    const std::string_view bytes(piece.data(), static_cast<size_t>(got));
    if (!state.form.take(bytes)) return refusedLook(kNotABatchLog);
    state.digest.take(bytes);
    at += got;
  }
  if (::fstat(fd, &state.seen) != 0 || !unchangedSince(before, state.seen)) return lookOf(Look::Outcome::kChanged);
  // Its size is what says it is empty and what counts the bytes a write added: a file whose
  // size is not what it holds cannot be judged by it.
  if (at != state.seen.st_size) return refusedLook(kSizeNotWhatItHolds);
  return lookOf(Look::Outcome::kJudged);
}

// What a failed open for reading says: nothing there, another program's lease, or a refusal.
Look unopened(const RegularFileFailure& failure) {
  if (isHeldBack(failure)) return lookOf(Look::Outcome::kHeldBack);
  if (hvx::platform::isNothingThere(failure)) return lookOf(Look::Outcome::kMissing);
  return refusedLook(hvx::platform::regularFileProblem("it", failure), false);
}

// One look: the log opened for reading only, its file system and what it is told first, then
// read whole and judged.
Look lookOnce(const std::string& path, const ProofOfOurs& proof) {
  RegularFileFailure failure;
  const UniqueFd reader(hvx::platform::openRegularFile(path, O_RDONLY, &failure));
  if (reader.get() < 0) return unopened(failure);
  struct stat before {};   // what it holds is read from here on: a change from now is seen
  if (::fstat(reader.get(), &before) != 0) return refusedLook(cannotRead(errno));
  const std::optional<FileSystemKind> kind = fileSystemKind(reader.get());
  if (!kind) return refusedLook(cannotRead(errno));
  if (*kind == FileSystemKind::kKernel) return refusedLook(kKernelFile);
  if (isWrittenLogsFile(before)) return refusedLook(kTheRecord);
  LogState state;
  Look look = readWhole(reader.get(), before, state);
  if (look.outcome != Look::Outcome::kJudged) return look;
  // In the form but without a result line (only comments): ours only when shown so otherwise.
  if (!state.form.isOurs() && !proof.proves(state.seen, state.digest)) return refusedLook(kNotABatchLog);
  look.log.localDisk = *kind == FileSystemKind::kLocal;
  look.log.state = std::move(state);
  return look;
}

}  // namespace

bool isHeldBack(const RegularFileFailure& failure) {
  return failure.kind == RegularFileFailure::Kind::kCannotOpen &&
         (failure.error == EWOULDBLOCK || failure.error == EAGAIN);
}

bool WriterWait::aMoment() {
  if (std::chrono::steady_clock::now() - since_ > kWriterWait) return false;
  std::this_thread::sleep_for(kWriterRetry);
  return true;
}

bool unchangedSince(const struct stat& then, const struct stat& now) {
  return hvx::platform::sameNode(then, now) && then.st_size == now.st_size &&
         then.st_mtim.tv_sec == now.st_mtim.tv_sec && then.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
         then.st_ctim.tv_sec == now.st_ctim.tv_sec && then.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

Judgement judgeLog(const std::string& path, const ProofOfOurs& proof) {
  WriterWait wait;
  for (int looks = 0; looks < kLooks;) {
    Look look = lookOnce(path, proof);
    switch (look.outcome) {
      case Look::Outcome::kJudged:
        return Judgement{std::nullopt, std::move(look.log)};
      case Look::Outcome::kRefused:
        return Judgement{std::move(look.refusal), {}};
      case Look::Outcome::kMissing:
        return Judgement{std::nullopt, JudgedLog{true, false, {}}};
      case Look::Outcome::kHeldBack:
        if (!wait.aMoment()) return Judgement{Refusal{kWriterHoldsIt, true}, {}};
        break;
      case Look::Outcome::kChanged:
        ++looks;
        break;
    }
  }
  return Judgement{Refusal{kKeptChanging, true}, {}};
}

bool stillAsKnown(const std::string& path, const struct stat& known) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && unchangedSince(known, now);
}

int createNewLog(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
}

std::optional<std::string> folderRefusal(const std::string& path) {
  const std::string folder = hvx::platform::folderOf(path);
  const UniqueFd looked(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (looked.get() < 0) {
    if (errno == ENOENT) return "its folder " + folder + " does not exist";
    return "its folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
  }
  if (::faccessat(looked.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return "its folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
  return std::nullopt;
}

}  // namespace hvxtest::batchlog
