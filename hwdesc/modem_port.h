#pragma once
#include <optional>
#include <string>

#include "hwdesc/device_probe.h"

namespace hvx::hwdesc {

// A modem's serial port during its probe: opened exclusively, read without blocking, and
// every wait bounded. Only a port a modem is attached to is ever opened, never the console.
class ModemPort {
 public:
  // nullopt when the port cannot be opened (missing, in use, not a terminal, or a console).
  static std::optional<ModemPort> open(const std::string& path, DeviceProbe& clock);
  ModemPort(ModemPort&& other) noexcept;
  ModemPort& operator=(ModemPort&&) = delete;
  ~ModemPort();

  // DTR low and high again (250 ms each), both directions flushed, a break cleared.
  void reset();
  // Sends command and collects the answer until "\r\nOK\r\n" or "\r\nERROR\r\n" arrives;
  // nullopt when none has arrived once limitMillis have passed.
  std::optional<std::string> command(const std::string& text, int stepMillis, int limitMillis = 1500);

 private:
  ModemPort(int fd, DeviceProbe& clock) : fd_(fd), clock_(&clock) {}
  int fd_;
  DeviceProbe* clock_;
};

// True for paths that name a system console or virtual terminal, which are never opened.
bool isConsolePath(const std::string& resolvedPath);

}  // namespace hvx::hwdesc
