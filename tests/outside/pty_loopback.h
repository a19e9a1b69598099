#pragma once
// A loopback plug made of a pseudo-terminal pair: the port under test is the pair's terminal
// side, and a thread on the other side sends back what arrives (or corrupts it, or stays silent).
#include <atomic>
#include <string>
#include <thread>

namespace hvx::testing {

class PtyLoopback {
 public:
  enum class Mode { kEcho, kCorrupt, kSilent };

  explicit PtyLoopback(Mode mode = Mode::kEcho);
  ~PtyLoopback();
  PtyLoopback(const PtyLoopback&) = delete;
  PtyLoopback& operator=(const PtyLoopback&) = delete;

  // The terminal device the library opens ("/dev/pts/3").
  const std::string& portDevice() const { return portDevice_; }
  // Held open by the test, so the pair lives between the library's opens.
  int portFd() const { return port_; }

 private:
  void echo();

  Mode mode_;
  int plug_ = -1;
  int port_ = -1;
  std::string portDevice_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace hvx::testing
