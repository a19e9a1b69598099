#pragma once
// The serial loopback library HalvexSerial as the serial tester calls it: bound by name at the
// first call. A missing library or function raises run-time error 53 or 453 in the caller.
#include <cstdint>
#include <string>

namespace hvxtest::serial {

// The status of a port the library would not open at all: no such port, the system console,
// or a port another program holds. It does not depend on the rate.
inline constexpr int16_t kPortRefused = 2;

// One exchange on the port at one rate: 0 passed, any other status failed.
int16_t SendRcvTest(const std::string& port, int32_t flag, int32_t baud, int32_t bufferLen, int32_t timeOutMs);
// The text of the library's last failure; its copy is released here.
std::string PortLastError();

}  // namespace hvxtest::serial
