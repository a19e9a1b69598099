#include "testlib/testers/serial/halvex_serial_calls.h"

#include <cstdlib>
#include <memory>

#include "runtime/native_binding.h"

namespace hvxtest::serial {
namespace {

constexpr char kLibrary[] = "HalvexSerial";

}  // namespace

int16_t SendRcvTest(const std::string& port, int32_t flag, int32_t baud, int32_t bufferLen, int32_t timeOutMs) {
  static const hvx::NativeFunction<int16_t(const char*, int32_t, int32_t, int32_t, int32_t)> call(
      kLibrary, "HVXSerialSendRcvTest");
  // The library gets a copy of its own: whatever it does with the text, the caller's port
  // name stays as it was set.
  const std::string copy = port;
  return call(copy.c_str(), flag, baud, bufferLen, timeOutMs);
}

std::string PortLastError() {
  static const hvx::NativeFunction<char*()> call(kLibrary, "GetPortLastError");
  std::unique_ptr<char, decltype(&std::free)> text(call(), &std::free);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace hvxtest::serial
