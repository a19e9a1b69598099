// A real HalvexDesk on an X display of the test's own, where the desktop's buses do not answer:
// a session bus or an accessibility bus whose socket takes the connection and never answers, or
// an accessibility bus stopped. The main window comes all the same, and the program ends when
// asked to.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/command.h"
#include "tests/support/desktop_buses.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_session.h"

namespace hvx::desk {
namespace {

using testsupport::PrivateBus;
using testsupport::SilentSocket;
using testsupport::StandInServices;
using testsupport::TempFolder;
using testsupport::WriteFile;
using testsupport::X11Session;

// Generous: the program starts under the sanitizers on a shared machine. The waits end at their
// event, not at the bound.
constexpr auto kBound = std::chrono::seconds(120);

bool waitFor(const std::function<bool()>& happened) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!happened()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// One HalvexDesk on `display`, with the buses given (an empty address: none) and nothing of the
// machine's own desktop.
class Desk {
 public:
  Desk(const std::string& display, const std::string& sessionBus, const std::string& accessibilityBus,
       const TempFolder& folder) {
    QProcessEnvironment environment = testsupport::desktopOf(display, sessionBus, accessibilityBus, folder.path());
    environment.insert("HVX_DATA_DIR", QString::fromStdString(folder.path() + "/data"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.path() + "/config"));
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The program's web engine trips these two checks of a sanitized build (see the test main).
    environment.insert("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0");
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QString::fromStdString(std::string(std::getenv("HVX_BIN_DIR")) + "/HalvexDesk"), {});
  }
  ~Desk() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
    if (::testing::Test::HasFailure())
      std::fprintf(stderr, "---- what the program printed ----\n%s\n---- end ----\n", output().c_str());
  }
  // Until the program has been started, it counts as not running: wait for that first.
  bool started() { return process_.waitForStarted(30000); }
  bool running() {
    process_.waitForFinished(0);
    return process_.state() == QProcess::Running;
  }
  void terminate() { ::kill(static_cast<pid_t>(process_.processId()), SIGTERM); }
  const std::string& output() {
    output_ += process_.readAll().toStdString();
    return output_;
  }

 private:
  QProcess process_;
  std::string output_;
};

bool showsTheMainWindow(const X11Session& display) {
  for (const std::string& title : display.titles())
    if (title.rfind("Halvex Pro", 0) == 0) return true;
  return false;
}

TEST(BusesThatDoNotAnswer, HoldNeitherTheMainWindowNorTheProgramsEnd) {
  const std::string daemon = testsupport::requireTool("dbus-daemon", "dbus-daemon");
  ASSERT_FALSE(daemon.empty());
  TempFolder buses;
  SilentSocket silentUnix(buses.path() + "/silent"), silentTcp;
  ASSERT_FALSE(silentUnix.address().empty());
  ASSERT_FALSE(silentTcp.address().empty());
  WriteFile(buses.path() + "/stopped/.keep", "");
  WriteFile(buses.path() + "/session/.keep", "");
  PrivateBus stopped(daemon, buses.path() + "/stopped"), session(daemon, buses.path() + "/session");
  ASSERT_FALSE(stopped.address().empty());
  ASSERT_FALSE(session.address().empty());
  StandInServices services(session.address(), stopped.address(), true);
  ASSERT_TRUE(services.up());
  stopped.stop();

  struct Case {
    const char* what;
    std::string sessionBus, accessibilityBus;
  };
  const Case cases[] = {
      {"a session bus on a local socket that never answers", silentUnix.address(), ""},
      {"a session bus on a TCP port that never answers", silentTcp.address(), ""},
      {"an accessibility bus named on a local socket that never answers", "", silentUnix.address()},
      {"an accessibility bus named and stopped", "", stopped.address()},
      {"an accessibility bus the desktop's services name, stopped", session.address(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string whyNot;
    const std::unique_ptr<X11Session> display = X11Session::start(whyNot);
    ASSERT_NE(display, nullptr) << whyNot;
    TempFolder home;
    WriteFile(home.path() + "/config/Halvex/HalvexDesk.ini", "[Settings]\nStartupWizard=0\nStartupTips=false\n");
    Desk desk(display->display(), c.sessionBus, c.accessibilityBus, home);
    ASSERT_TRUE(desk.started()) << desk.output();
    EXPECT_TRUE(waitFor([&] { return showsTheMainWindow(*display) || !desk.running(); }) &&
                showsTheMainWindow(*display))
        << "no main window";
    desk.terminate();
    EXPECT_TRUE(waitFor([&] { return !desk.running(); })) << "the program did not end when asked";
  }
}

}  // namespace
}  // namespace hvx::desk
