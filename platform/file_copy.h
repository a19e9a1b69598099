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

struct CopyOutcome {
  bool ok = false;
  bool cancelled = false;     // stopped by the progress routine or the cancel flag
  uint64_t bytesCopied = 0;
  std::string error;          // "" on success
};

// Copies `source` to `destination` in chunks, reporting progress. An existing destination is
// replaced, but only once the whole copy has succeeded: the data goes to a temporary file
// beside the destination that is renamed over it at the end, and is removed on cancel or
// failure, so a failed copy leaves the destination as it was. `cancelFlag`, when given, is
// read after every progress call; true stops the copy. A destination that is the source
// itself (also through another name) is refused untouched.
CopyOutcome copyFileWithProgress(const std::string& source, const std::string& destination,
                                 const CopyProgress& progress = nullptr, const bool* cancelFlag = nullptr,
                                 size_t chunkBytes = 64 * 1024);

}  // namespace hvx::platform
