#pragma once
// A file-size limit (ulimit -f) ends a process that writes past it, by SIGXFSZ, in the middle of
// whatever it was doing (a batch run, a remote link). Ignored, the write fails with EFBIG ("File
// too large") instead, and is reported as any other failed write. Each program does this first.
#include <csignal>

namespace hvx::platform {

inline void failWritesPastTheFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace hvx::platform
