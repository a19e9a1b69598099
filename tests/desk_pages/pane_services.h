#pragma once
// What the main window gives a page pane, faked, with the real description library taken from
// the program folder the tests run beside. A pane under test derives from it, so these are made
// before its view and host and outlive them.
#include <cstdlib>
#include <string>

#include "desk/pages/hardware_description.h"
#include "fakes.h"
#include "runtime/native_binding.h"

namespace hvx::desk::testing {

struct PaneServices {
  FakeSettings settings;
  FakeHardware hardware;
  HalvexDiscDescription description;
  FakeHandlers handlers;

  PaneServices() {
    if (const char* bin = std::getenv("HVX_BIN_DIR"))
      NativeLibrary::overridePath("HalvexDisc", std::string(bin) + "/libHalvexDisc.so");
  }
  ~PaneServices() { NativeLibrary::clearOverrides(); }
  PaneServices(const PaneServices&) = delete;
  PaneServices& operator=(const PaneServices&) = delete;

  MainWindowServices services() { return MainWindowServices{&hardware, &settings, &description, &handlers, nullptr}; }
};

}  // namespace hvx::desk::testing
