#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The serial-port tester: an external loopback of PortName at each of the given rates.
class ISerial : public virtual ITesterContract {
 public:
  virtual void PortName(const std::string& value) = 0;
  virtual bool ExternalLoopback(std::vector<int32_t>& Frequencies, int32_t FrequencyNo, int32_t BufferLen,
                                int32_t TimeOut) = 0;
};

}  // namespace hvxtest
