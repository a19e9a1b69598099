#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace hvx::platform {

enum class CopyDecision { kContinue, kCancel };

// Called at the start of a copy (transferred 0) and after every chunk, with 64-bit counts.
// It may pump events, wait while a test is paused, and ask to cancel.
using CopyProgress = std::function<CopyDecision(uint64_t totalBytes, uint64_t transferredBytes)>;

// Called before every chunk of the comparison that follows the copy, so a long comparison
// still lets events through and can be cancelled; no bytes move in that phase.
using CopyCheckpoint = std::function<CopyDecision()>;

struct CopyOutcome {
  bool ok = false;
  bool cancelled = false;     // stopped by the progress routine, the checkpoint or the cancel flag
  uint64_t bytesCopied = 0;   // bytes really written into the copy
  std::string error;          // "" on success
};

// A copy test: copies `source` into a new file of the test's own in the folder `destination`
// names, reads that copy back, compares it with the source and removes it. Nothing that
// already exists is replaced, truncated or renamed over, and the source is only read, so a
// destination naming an existing file is left byte for byte as it was: the copy is made beside
// it. The copy is created exclusively and without a name where the file system allows
// (O_TMPFILE), otherwise under a fresh name that is unlinked at once, so neither a failure nor
// a killed process leaves anything in the folder.
// Refused untouched: an empty path, a source that is no regular file, a destination that is a
// folder or the source itself (also through another name). `cancelFlag`, when given, is read
// after every progress call and every checkpoint; true stops the test. The comparison reads
// the copy back from the storage (the written pages are flushed and dropped from the cache
// first) and reports the first byte that differs.
CopyOutcome testFileCopy(const std::string& source, const std::string& destination,
                         const CopyProgress& progress = nullptr, const bool* cancelFlag = nullptr,
                         size_t chunkBytes = 64 * 1024, const CopyCheckpoint& whileComparing = nullptr);

}  // namespace hvx::platform
