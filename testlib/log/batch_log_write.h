#pragma once
// The write of a batch log judged a moment earlier (batch_log_open.h): the log is opened for
// writing, looked at once more on that descriptor (an fstat compared with the state judged) and
// written only when it still shows that state, so nothing another program did since the judging
// is lost unseen. On a disk of this computer's the look and the write are made under a write
// lease where the kernel grants one: no other program can open the file between the two, and one
// that tries waits only for that moment. Where the lease is refused because others have the file
// open, a read lease tells whether only readers do (a "tail -f": it goes on without a lease) or a
// writer does (waited for a moment, then refused with that reason). Where no lease can be had
// (switched off, a network file system, where none is asked for), the look comes just before the
// write. Used by log_file.cpp only.
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "testlib/log/batch_log_open.h"

namespace hvxtest::batchlog {

// What became of a write.
struct LastWrite {
  enum class Outcome {
    kWritten,   // the log still showed the state judged and `write` ran: `error` says how it went
    kChanged,   // it no longer does, or is gone: to be judged again
    kRefused,
  };
  Outcome outcome = Outcome::kWritten;
  std::optional<Refusal> refusal;
  int error = 0;             // errno of the write (or of closing the file), 0 when all went well
  struct stat after {};      // the log once written
  bool afterSeen = false;
  bool alone = false;        // a write lease was held from the look to `after`: no other program's change is in it
};

// Opens the log `judged` (not missing) at `path` with `access` and, when it still shows the
// state judged, runs `write` on the descriptor (0, or the errno of what failed).
LastWrite writeJudged(const std::string& path, int access, const JudgedLog& judged,
                      const std::function<int(int fd)>& write);

}  // namespace hvxtest::batchlog
