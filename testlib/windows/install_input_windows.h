#pragma once
// Puts the keyboard and mouse test windows into a tester factory. The library does this for
// TesterFactory::instance() when it is loaded.
#include "runtime/export.h"
#include "testlib/testers/api/tester_factory.h"

namespace hvxtest {

HVX_EXPORT void InstallInputTestWindows(TesterFactory& factory);

}  // namespace hvxtest
