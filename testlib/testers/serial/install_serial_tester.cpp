// Puts CSerial into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/serial/cserial.h"

namespace hvxtest {

void InstallSerialTester(TesterFactory& factory) {
  factory.setSerialMaker([] { return std::make_shared<CSerial>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct SerialTesterRegistrar {
  SerialTesterRegistrar() { InstallSerialTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
