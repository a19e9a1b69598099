#include "testlib/testers/serial/cserial.h"

#include <chrono>
#include <limits>

#include "platform/message_pump.h"
#include "runtime/clock.h"
#include "runtime/error.h"
#include "testlib/testers/serial/halvex_serial_calls.h"

namespace hvxtest {
namespace {

constexpr const char* kClosingName = "Serial Port";
constexpr const char* kErrorLabel = "Serial Port - External Loopback";
constexpr const char* kLogName = "TestSerialPort-ExternalLoopback";
// The framing the library uses for the loopback (8 data bits, no parity, 1 stop bit).
constexpr int32_t kFraming = -1;

// TimeOut seconds as the library's milliseconds. Worked out in 64 bits; a time-out whose
// milliseconds the library's 32-bit argument cannot hold is an overflow.
int32_t TimeOutMilliseconds(int32_t seconds) {
  const int64_t ms = static_cast<int64_t>(seconds) * 1000;
  if (ms > std::numeric_limits<int32_t>::max() || ms < std::numeric_limits<int32_t>::min())
    throw hvx::RuntimeError(hvx::kErrOverflow);
  return static_cast<int32_t>(ms);
}

}  // namespace

CSerial::CSerial() : TesterContract("CSerial") {}

CSerial::~CSerial() = default;

bool CSerial::ExternalLoopback(std::vector<int32_t>& Frequencies, int32_t FrequencyNo, int32_t BufferLen,
                               int32_t TimeOut) {
  const std::string runName = "Serial Port " + portName_ + " - External Loopback";
  try {
    OpenTestLog();
    const auto log = TestLog();
    auto& pump = hvx::platform::messagePump();
    RaiseTestStatusInformation(runName, "", "", 20);
    pump.processEvents();
    if (log) log->StartTest(kLogName);

    EnumTestResult outcome = TESTRES_OK;
    for (int32_t i = 0; i < FrequencyNo; ++i) {
      if (static_cast<size_t>(i) >= Frequencies.size()) throw hvx::RuntimeError(hvx::kErrSubscript);
      const int32_t rate = Frequencies[static_cast<size_t>(i)];
      // The rate's time counts from before its status event: the receivers' time is the rate's.
      // A steady clock, so a change of the wall clock neither fakes nor hides a time-out.
      const auto start = hvx::clock().steadyNow();
      const std::string step = "Testing frequency: " + std::to_string(rate);
      RaiseTestStatusInformation(runName, step, "", 20);
      pump.processEvents();
      if (log) log->Add2Messages(step);

      const int32_t timeOutMs = TimeOutMilliseconds(TimeOut);
      const int16_t status = serial::SendRcvTest(portName_, kFraming, rate, BufferLen, timeOutMs);
      if (status != 0) {
        outcome = TESTRES_ERROR;
        // The user sees why, in the library's words; a library that gave none still gets a reason.
        std::string reason = serial::PortLastError();
        if (reason.empty()) {
          reason = "the serial library reported failure " + std::to_string(status) + " at " + std::to_string(rate) +
                   " baud without saying why";
        }
        if (log) log->Add2Messages("Error: " + reason);
        if (status == serial::kPortRefused) {
          // The port itself is refused (not there, the console, held by another program): no
          // other rate can reach it either. The reason is said once, in the test window and
          // in the session log, and the test ends.
          RaiseTestStatusInformation(runName, "", runName + ": " + reason, -1);
          RaiseLogComment(runName + ": " + reason);
          break;
        }
        RaiseLogComment(runName + ": " + reason);
      }
      const int64_t elapsedMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(hvx::clock().steadyNow() - start).count();
      if (elapsedMs >= static_cast<int64_t>(TimeOut) * 1000) {
        outcome = TESTRES_ERROR;
        RaiseLogComment(runName + ": Timeout error");
        break;
      }
      if (PollBetweenRates()) {
        outcome = TESTRES_ABORTED;
        break;
      }
    }
    RaiseTestStatusInformation(kClosingName, "", "", 100);
    RaiseTestCompletion(runName, outcome);
    return true;
  } catch (...) {
    RecordError(kErrorLabel, hvx::currentErrorInfo());
    RaiseTestCompletion(runName, TESTRES_ERROR);
    RaiseTestStatusInformation(kClosingName, "", GetEntireErrorDescription(), -1);
    return false;
  }
}

bool CSerial::PollBetweenRates() {
  hvx::platform::messagePump().processEvents();
  if (AbortFlag()) {
    if (const auto& log = TestLog()) log->EndTest(TESTRES_ABORTED);
    return true;
  }
  return PollPauseAbort();
}

}  // namespace hvxtest
