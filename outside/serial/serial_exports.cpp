// The flat exports of libHalvexSerial.so. Nothing is thrown across them.
#include <exception>
#include <new>
#include <string>

#include "outside/serial/halvex_serial.h"
#include "outside/serial/loopback_test.h"
#include "outside/serial/serial_failure.h"
#include "platform/serial_ports.h"
#include "platform/sysroot.h"
#include "runtime/last_error.h"

namespace {

using hvx::serial::SerialFailure;

// Created on first use and shared by every call; it holds only the most recent failure.
hvx::LastErrorRecord& lastError() {
  static hvx::LastErrorRecord record;
  return record;
}

// The device of a "COMn" name in the system tree ("/dev/ttyS0").
std::string deviceOfPort(const hvx::platform::SysRoot& root, const std::string& portName) {
  // The name's form is checked before the port map is built, so a malformed name and a well-formed
  // but absent port both give kSerialNoSuchPort, with different texts.
  if (!hvx::platform::SerialPortMap::parseComName(portName)) {
    throw SerialFailure(kSerialNoSuchPort, "Unknown serial port name: \"" + portName + "\"");
  }
  const auto device = hvx::platform::SerialPortMap::build(root).deviceOf(portName);
  if (!device) throw SerialFailure(kSerialNoSuchPort, "There is no serial port " + portName + " on this computer");
  return *device;
}

}  // namespace

int16_t HVXSerialSendRcvTest(const char* port, int32_t flag, int32_t baud, int32_t bufferLen, int32_t timeOutMs) {
  // Cleared first, so after a pass the description is empty.
  lastError().clear();
  try {
    if (port == nullptr) throw SerialFailure(kSerialWrongParameter, "No port name given");
    hvx::serial::LoopbackRequest request;
    request.portName = port;  // copied: the caller's buffer is only read
    request.flag = flag;
    request.baud = baud;
    request.bufferLen = bufferLen;
    request.timeOutMs = timeOutMs;
    // The numbers are judged before any device lookup, so bad arguments report
    // kSerialWrongParameter even for an unknown port.
    hvx::serial::checkRequest(request);
    const hvx::platform::SysRoot& root = hvx::platform::SysRoot::system();
    const std::string device = deviceOfPort(root, request.portName);
    // The console, another program's port or terminal, or a locked port is never opened.
    std::string refusal;
    // The claim lives until the try block ends, so the pointer stored in request.claim stays valid
    // throughout runLoopback.
    const auto claim = hvx::platform::PortClaim::take(root, device, request.portName, refusal);
    if (!claim) throw SerialFailure(kSerialNoSuchPort, refusal);
    request.device = device;
    request.root = &root;
    request.claim = &*claim;
    hvx::serial::runLoopback(request);
    return kSerialPassed;
  } catch (const SerialFailure& failure) {
    lastError().set(failure.status(), failure.what(), "HVXSerialSendRcvTest");
    // The status comes from the failure itself; the other handlers below fall through to
    // kSerialIoError.
    return failure.status();
  } catch (const std::bad_alloc&) {
    lastError().set(kSerialIoError, "Not enough memory for the test", "HVXSerialSendRcvTest");
  } catch (const std::exception& error) {
    lastError().set(kSerialIoError, std::string("Unexpected failure: ") + error.what(), "HVXSerialSendRcvTest");
  } catch (...) {
    lastError().set(kSerialIoError, "Unexpected failure", "HVXSerialSendRcvTest");
  }
  return kSerialIoError;
}

char* GetPortLastError(void) {
  try {
    // Any exception here gives null instead of crossing the C boundary.
    return hvx::newAutomationString(lastError().description());
  } catch (...) {
    return nullptr;
  }
}
