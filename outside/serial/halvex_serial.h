#pragma once
// HalvexSerial: the serial-port loopback test (libHalvexSerial.so).
//
// HVXSerialSendRcvTest opens the port in raw mode at the given rate (8 data bits, no parity,
// 1 stop bit, no flow control; rates without a POSIX constant through the kernel's custom-rate
// interface), sends BufferLen random bytes and reads them back through the loopback plug
// within TimeOutMs milliseconds, comparing every byte. The port's settings are restored
// afterwards. The system console and the virtual consoles are never opened.
//
//   port       "COMn", mapped to a device by the platform's SerialPortMap; only read
//   flag       -1: the framing above; other values are reserved and refused
//   baud       bits per second, 1 or more
//   BufferLen  bytes to send, 1 to 65536
//   TimeOutMs  milliseconds for the whole exchange, 1 or more
//
// Result: 0 the port passed, otherwise one of the failure statuses below; GetPortLastError
// gives the failure text until the next call.
#include <cstdint>

#include "runtime/export.h"

enum HvxSerialStatus : int16_t {
  kSerialPassed = 0,
  kSerialWrongParameter = 1,
  kSerialNoSuchPort = 2,      // unknown name, missing device, device that cannot be opened
  kSerialSetupFailed = 3,     // not a terminal, rate or framing refused
  kSerialIoError = 4,         // sending or receiving failed
  kSerialTimeout = 5,         // not every byte came back in time
  kSerialDataMismatch = 6,    // a byte came back different
};

HVX_EXTERN_C int16_t HVXSerialSendRcvTest(const char* port, int32_t flag, int32_t baud, int32_t bufferLen,
                                          int32_t timeOutMs);
// The last failure text, malloc'ed UTF-8 the caller frees with free(); "" after a pass.
HVX_EXTERN_C char* GetPortLastError(void);

using HVXSerialSendRcvTest_t = int16_t (*)(const char*, int32_t, int32_t, int32_t, int32_t);
using GetPortLastError_t = char* (*)();
