// Puts CDrive into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/drive/cdrive.h"

namespace hvxtest {

void InstallDriveTester(TesterFactory& factory) {
  factory.setDriveMaker([] { return std::make_shared<CDrive>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct DriveTesterRegistrar {
  DriveTesterRegistrar() { InstallDriveTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
