#pragma once
// One serial port opened for the loopback test: raw 8N1 at a chosen rate, exclusive to this
// process while it is open, its previous settings put back when it closes.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/line_settings.h"
#include "platform/port_guard.h"

namespace hvx::serial {

class SerialLine {
 public:
  // Opens `device` (its path in the system tree `root`) for the port called `portName` in
  // texts, through platform::openPort: never a console, a FIFO, anything outside the tree or a
  // port another process holds; with a claim, also takes the port's advisory lock. Throws
  // SerialFailure.
  SerialLine(const std::string& device, const std::string& portName, const platform::PortClaim* claim = nullptr,
             const platform::SysRoot& root = platform::SysRoot::system());
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Raw mode, 8 data bits, no parity, 1 stop bit, no flow control, receiver on, modem lines
  // ignored, at `baud`. Throws SerialFailure.
  void configure(int32_t baud);
  // Drops whatever is waiting in either direction.
  void discardPending();

  int fd() const { return fd_; }
  const std::string& portName() const { return portName_; }

 private:
  int fd_ = -1;
  std::string portName_;
  std::optional<platform::KernelLineSettings> saved_;
};

}  // namespace hvx::serial
