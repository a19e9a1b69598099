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

std::string systemText(int error);

}  // namespace hvx::serial
