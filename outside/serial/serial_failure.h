#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "outside/serial/halvex_serial.h"

namespace hvx::serial {

// Why a port failed the loopback test: the status the library returns and its text.
class SerialFailure : public std::runtime_error {
 public:
  SerialFailure(HvxSerialStatus status, const std::string& text) : std::runtime_error(text), status_(status) {}
  HvxSerialStatus status() const { return status_; }

 private:
  HvxSerialStatus status_;
};

// The system's own text of an errno value.
std::string systemText(int error);
// Why a port could not be opened, in words: permission, busy, missing; the system's text after.
std::string openFailureText(const std::string& portName, const std::string& device, int error);

}  // namespace hvx::serial
