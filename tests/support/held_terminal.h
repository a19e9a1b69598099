#pragma once
// A pseudo-terminal pair whose terminal side a child process takes, as another program would:
// open, or as the controlling terminal of its session. The test keeps the other side, so it
// sees every byte written to the terminal.
#include <sys/types.h>

#include <string>

namespace hvx::testsupport {

class HeldTerminal {
 public:
  enum class How { kOpen, kSessionTerminal };
  explicit HeldTerminal(How how);
  ~HeldTerminal();
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

  // Ends the child: the terminal is free again.
  void release();
  // The terminal device ("/dev/pts/3"); "" when the pair could not be made.
  const std::string& device() const { return device_; }
  // The child that holds it; not above 0 when none could be started.
  pid_t child() const { return child_; }
  // What was written to the terminal side and has arrived on the test's side by now.
  std::string received();

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string device_;
};

}  // namespace hvx::testsupport
