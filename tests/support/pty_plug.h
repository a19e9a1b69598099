#pragma once
// A serial loopback plug made of a pseudo-terminal pair, and a system tree whose only serial
// port, COM1 (ttyUSB0), is that plug. The port under test is the pair's terminal side; a
// thread on the other side sends back what arrives, sends it back with one bit changed, or
// keeps silent. No real terminal is ever opened.
#include <atomic>
#include <string>
#include <thread>

#include "tests/support/pts_in_tree.h"
#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

class PtyPlug {
 public:
  enum class Mode { kEcho, kCorrupt, kSilent };

  PtyPlug();
  ~PtyPlug();
  PtyPlug(const PtyPlug&) = delete;
  PtyPlug& operator=(const PtyPlug&) = delete;

  // What the plug does with the next bytes it receives.
  void mode(Mode value) { mode_ = value; }
  // The terminal device the serial library opens ("/dev/pts/3").
  const std::string& portDevice() const { return portDevice_; }

 private:
  void serve();

  std::atomic<Mode> mode_{Mode::kEcho};
  int plug_ = -1;
  int port_ = -1;  // held open, so the pair lives between the library's opens
  std::string portDevice_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A system tree with one USB serial adapter, ttyUSB0 (so COM1), linked to the plug's terminal
// ("/dev/pts/N", which the tree shows through PtsInTree) and listed with its numbers. Point HVX_SYSROOT at rootPath()
// before anything reads the system tree. available() is false, with the reason, where the
// terminal cannot be shown in the tree.
class SerialTree {
 public:
  explicit SerialTree(const PtyPlug& plug);
  const std::string& rootPath() const { return root_.path(); }
  bool available() const { return pts_.available(); }
  const std::string& reason() const { return pts_.reason(); }

 private:
  TempFolder root_{"hvx-serial-tree"};
  PtsInTree pts_{root_.path()};
};

}  // namespace hvx::testsupport
