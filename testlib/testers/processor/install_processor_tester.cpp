// Puts CProcessor into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/processor/cprocessor.h"

namespace hvxtest {

void InstallProcessorTester(TesterFactory& factory) {
  factory.setProcessorMaker([] { return std::make_shared<CProcessor>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct ProcessorTesterRegistrar {
  ProcessorTesterRegistrar() { InstallProcessorTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
