#pragma once
#include <optional>
#include <string>

#include "hwdesc/device_probe.h"
#include "platform/line_settings.h"
#include "platform/port_guard.h"

namespace hvx::hwdesc {

// A modem's serial port during its probe: opened exclusively, read without blocking, and
// every wait bounded; its line settings are put back when the probe ends. Only a port a modem is attached to is ever opened, and only when it is
// free (platform::portRefusal); its lock is held while the probe talks.
class ModemPort {
 public:
  // `device` is the port's path in the tree ("/dev/ttyACM0"), `portName` its name ("COM2").
  // nullopt when the port may not or cannot be opened (console, another program's terminal,
  // descriptor or lock; missing; not a terminal).
  static std::optional<ModemPort> open(const platform::SysRoot& root, const std::string& device,
                                       const std::string& portName, DeviceProbe& clock);
  ModemPort(ModemPort&& other) noexcept;
  ModemPort& operator=(ModemPort&&) = delete;
  ~ModemPort();

  // DTR low and high again (250 ms each), both directions flushed, a break cleared.
  void reset();
  // Sends command and collects the answer until "\r\nOK\r\n" or "\r\nERROR\r\n" arrives;
  // nullopt when none has arrived once limitMillis have passed.
  std::optional<std::string> command(const std::string& text, int stepMillis, int limitMillis = 1500);

 private:
  ModemPort(int fd, platform::PortClaim claim, std::optional<platform::KernelLineSettings> saved, DeviceProbe& clock)
      : fd_(fd), claim_(std::move(claim)), saved_(std::move(saved)), clock_(&clock) {}
  int fd_;
  platform::PortClaim claim_;
  std::optional<platform::KernelLineSettings> saved_;   // the port's settings before the probe
  DeviceProbe* clock_;
};

}  // namespace hvx::hwdesc
