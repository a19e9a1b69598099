#pragma once
// One rate of the external loopback test: random bytes out of the port, the same bytes back in
// through the loopback plug before the time-out.
#include <cstdint>
#include <string>

#include "platform/port_guard.h"

namespace hvx::serial {

inline constexpr int32_t kMaxBufferLen = 65536;
inline constexpr int32_t kDefaultFraming = -1;

struct LoopbackRequest {
  std::string portName;  // "COM1", for texts
  std::string device;    // the port's path in the system tree ("/dev/ttyUSB0")
  int32_t flag = kDefaultFraming;
  int32_t baud = 0;
  int32_t bufferLen = 0;
  int32_t timeOutMs = 0;
  // The port's claim, whose advisory lock is taken once the port is open; none in tests that
  // open a terminal directly.
  const platform::PortClaim* claim = nullptr;
  // The system tree the device is found in; null for SysRoot::system().
  const platform::SysRoot* root = nullptr;
};

// Checks the request's numbers. Throws SerialFailure (kSerialWrongParameter).
void checkRequest(const LoopbackRequest& request);

// Runs the exchange; returns when every byte came back equal. Throws SerialFailure.
void runLoopback(const LoopbackRequest& request);

}  // namespace hvx::serial
