// Puts CMonitor into the tester factory the engine uses.
#include <memory>

#include "testlib/testers/monitor/cmonitor.h"

namespace hvxtest {

void InstallMonitorTester(TesterFactory& factory) {
  factory.setMonitorMaker([] { return std::make_shared<CMonitor>(); });
}

namespace {

// Installs the tester into the process-wide factory when the library is loaded.
struct MonitorTesterRegistrar {
  MonitorTesterRegistrar() { InstallMonitorTester(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
