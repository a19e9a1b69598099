#pragma once
// The moment a file gets a name, stepped into. A program linked with hvx_interposed_moves has its
// fsync, rename, renameat, renameat2, link and linkat stand in front of the C library's (its
// libraries' calls included): while an ArmedMoves lives, each runs the test's step at the very
// moment of the call, after any look the code made, then makes the real call; otherwise they are
// the C library's. A file system without the rename that refuses a taken name (some network
// ones) is stood in for by that rename answering EINVAL before anything happens, one without
// second links by link answering EPERM once the step has run, one that cannot change a file's
// mode (some FUSE ones) by fchmod answering the error given, without a step, and one that gives
// every file its own owner and lets only that owner change it (a FAT stick mounted for a group)
// by fchown and fchmod answering the error given for a file whose owner is not this process's.
#include <functional>
#include <string>

namespace hvx::testsupport {

enum class FileCall { kFsync, kRename, kRenameNoReplace, kLink };

struct InterposedMoves {
  bool lacksNoReplace = false;
  bool lacksLinks = false;
  int modeChangeError = 0;   // what fchmod answers (ENOSYS, EOPNOTSUPP); 0: the real call
  // What fchown and fchmod answer for a file another user owns (EPERM); 0: the real call.
  int foreignOwnerError = 0;
  // At each call, before it acts: the names a move or link takes and gives (empty for fsync).
  std::function<void(FileCall call, const std::string& from, const std::string& to)> before;
  // Once a move or link is made.
  std::function<void(const std::string& from, const std::string& to)> after;
};

// The calls answer as `moves` says while the object lives.
class ArmedMoves {
 public:
  explicit ArmedMoves(InterposedMoves& moves);
  ~ArmedMoves();
  ArmedMoves(const ArmedMoves&) = delete;
  ArmedMoves& operator=(const ArmedMoves&) = delete;
};

}  // namespace hvx::testsupport
