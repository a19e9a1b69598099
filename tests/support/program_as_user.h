#pragma once
// Running a program of the build as another user from a test that runs as root ("nobody", whom
// a mode of 000 stops, as it stops an ordinary user). That user must be able to run the program
// from where it lies: enter every folder above it, load its libraries, read the files beside
// it. A build in a folder only root may enter (a checkout under /root) is out of that user's
// reach: then the program folder is linked (or, across file systems, copied) into a temporary
// folder that user can reach, looked at again, and the program runs from there. Every test that
// runs a program as another user goes through here.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

inline constexpr uid_t kNobody = 65534;

class ProgramAsUser {
 public:
  // `program`: a program in the build's program folder, with its libraries and data beside it.
  explicit ProgramAsUser(const std::string& program, uid_t user = kNobody, gid_t group = kNobody);
  ProgramAsUser(const ProgramAsUser&) = delete;
  ProgramAsUser& operator=(const ProgramAsUser&) = delete;

  // False, with the reason (for GTEST_SKIP), when this process is not root, setpriv is missing
  // or may not change the user here, or the user can reach neither the program nor a copy.
  bool usable() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  // The program that runs: `program`, or its copy.
  const std::string& program() const { return program_; }
  // setpriv and its arguments that run what follows as the user, with no other groups, killed
  // when the process that started it ends.
  const std::vector<std::string>& asUser() const { return asUser_; }
  // asUser() followed by program().
  std::vector<std::string> command() const;

 private:
  std::string program_;
  std::vector<std::string> asUser_;
  std::string reason_;
  std::unique_ptr<TempFolder> copy_;
};

// Why `user` cannot run `program` from where it lies (its folder, the files beside it, the
// libraries it loads), asked as that user through `asUser` (setpriv ...); "" when it can.
std::string whyUserCannotRun(const std::vector<std::string>& asUser, const std::string& program);

// Runs `work` on a thread of its own, as a user other than the one that made the files here
// when this process runs as root (a mode of 000 does not stop root): that thread's file-system
// user and group are "nobody", which setfsuid and setfsgid set for the calling thread only, and
// its other groups `groups` when given (the system call, not the C library's, which would set
// them for every thread). Run as another user already, `work` runs as it is. False when root
// could not switch.
bool onThreadOfAnotherUser(const std::function<void()>& work, const std::vector<gid_t>& groups = {});

}  // namespace hvx::testsupport
