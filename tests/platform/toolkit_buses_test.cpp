// The toolkit's own joins to the desktop's buses, bounded (toolkit_buses.h), in a window program
// on an X display of the test's own (toolkit_buses_peer.cpp): the desktop's accessibility is on
// in the program exactly where the toolkit would have it on, with buses that answer; where a bus
// does not answer, the program goes on, and accessibility is off rather than on for nobody.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/command.h"
#include "tests/support/desktop_buses.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_session.h"

namespace hvx::platform::qt {
namespace {

using testsupport::PrivateBus;
using testsupport::SilentSocket;
using testsupport::StandInServices;
using testsupport::TempFolder;
using testsupport::X11Session;

// What the window program said of accessibility, with the buses given ("": none) and nothing of
// the machine's own desktop. The wait turns this program's events, so stand-ins here answer.
std::string accessibilityIn(const std::string& display, const std::string& sessionBus, const std::string& accessibilityBus) {
  TempFolder home;
  QProcess program;
  program.setProcessEnvironment(testsupport::desktopOf(display, sessionBus, accessibilityBus, home.path()));
  program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  program.start(HVX_TOOLKIT_BUSES_PEER, {});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);   // generous; it ends at the line
  while (!program.canReadLine() && program.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const std::string said = program.readLine().trimmed().toStdString();
  program.kill();
  program.waitForFinished(30000);
  return said.empty() ? "(nothing; it printed: " + program.readAllStandardError().toStdString() + ")" : said;
}

TEST(ToolkitBuses, AccessibilityIsOnWhereTheDesktopSaysAndABusAnswers) {
  const std::string daemon = testsupport::requireTool("dbus-daemon", "dbus-daemon");
  ASSERT_FALSE(daemon.empty());
  std::string whyNot;
  const std::unique_ptr<X11Session> display = X11Session::start(whyNot);
  ASSERT_NE(display, nullptr) << whyNot;
  TempFolder buses;
  for (const char* bus : {"a11y", "stopped", "on", "off", "to-stopped"}) testsupport::WriteFile(buses.path() + "/" + bus + "/.keep", "");
  PrivateBus accessibility(daemon, buses.path() + "/a11y"), stopped(daemon, buses.path() + "/stopped");
  PrivateBus sessionOn(daemon, buses.path() + "/on"), sessionOff(daemon, buses.path() + "/off"),
      sessionToStopped(daemon, buses.path() + "/to-stopped");
  SilentSocket silent(buses.path() + "/silent");
  for (const std::string* address : {&accessibility.address(), &stopped.address(), &sessionOn.address(),
                                     &sessionOff.address(), &sessionToStopped.address(), &silent.address()})
    ASSERT_FALSE(address->empty()) << "a stand-in bus did not start";
  StandInServices on(sessionOn.address(), accessibility.address(), true);
  StandInServices off(sessionOff.address(), accessibility.address(), false);
  StandInServices toStopped(sessionToStopped.address(), stopped.address(), true);
  stopped.stop();

  struct Case {
    const char* what;
    std::string sessionBus, accessibilityBus, expected;
  };
  const Case cases[] = {
      {"accessibility bus named", "", accessibility.address(), "accessibility on"},
      {"the desktop's services: on, with its bus", sessionOn.address(), "", "accessibility on"},
      {"the desktop's services: off", sessionOff.address(), "", "accessibility off"},
      {"no bus at all", "", "", "accessibility off"},
      {"accessibility bus named, never answers", "", silent.address(), "accessibility off"},
      {"accessibility bus named, stopped", "", stopped.address(), "accessibility off"},
      {"the desktop's services: on, its bus stopped", sessionToStopped.address(), "", "accessibility off"},
      {"session bus never answers", silent.address(), "", "accessibility off"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(accessibilityIn(display->display(), c.sessionBus, c.accessibilityBus), c.expected) << c.what;
}

}  // namespace
}  // namespace hvx::platform::qt
