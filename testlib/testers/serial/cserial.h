#pragma once
// The serial-port tester: the external loopback of one port (a plug that sends back what it
// receives) at each rate of a list, through the serial loopback library HalvexSerial.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/export.h"
#include "testlib/testers/api/serial.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

class HVX_EXPORT CSerial : public ISerial, public TesterContract {
 public:
  CSerial();
  ~CSerial() override;

  // "COM" and the port number; used as given by the next ExternalLoopback.
  const std::string& PortName() const { return portName_; }
  void PortName(const std::string& value) override { portName_ = value; }

  // Tests rates Frequencies[0 … FrequencyNo − 1] in turn, each with BufferLen bytes and TimeOut
  // seconds. A failed rate fails the test and the loop goes on; a port the library refuses
  // outright (not there, the system console, held by another program) fails it once, with the
  // reason in an error status and one comment, and ends the loop; a rate that takes TimeOut
  // seconds or more fails it and ends the loop; pause and abort are seen between rates. The
  // verdict travels in TestCompletion; the result is False only when a run-time error ended it
  // (an index outside Frequencies, a time-out too long for the library, a missing library).
  bool ExternalLoopback(std::vector<int32_t>& Frequencies, int32_t FrequencyNo, int32_t BufferLen,
                        int32_t TimeOut) override;

 private:
  // Between rates: pump, stop when aborted, then the contract's pause wait. True when aborted.
  bool PollBetweenRates();

  std::string portName_;
};

// Puts the serial tester's maker into a factory (done for the process-wide factory when the
// library loads; tests call it again after a reset).
HVX_EXPORT void InstallSerialTester(TesterFactory& factory);

}  // namespace hvxtest
