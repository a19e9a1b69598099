// A real HalvexDesk on an X display of the test's own, where the desktop's buses do not answer:
// a session bus or an accessibility bus whose socket takes the connection and never answers, or
// an accessibility bus stopped. The main window comes all the same, and the program ends when
// asked to.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_session.h"

namespace hvx::desk {
namespace {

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

// A socket that takes connections (the kernel queues them) and never answers.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0)
      address_ = "unix:path=" + path;
  }
  SilentSocket() {   // on a TCP port of the loopback address
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      address_ = "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(address.sin_port));
  }
  ~SilentSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// A dbus-daemon of the test's own, on a socket in `folder`.
class PrivateBus {
 public:
  PrivateBus(const std::string& daemon, const std::string& folder) {
    process_.start(QString::fromStdString(daemon),
                   {"--session", "--nofork", "--nopidfile", QString::fromStdString("--address=unix:path=" + folder + "/bus"),
                    "--print-address=1"});
    if (!process_.waitForStarted(30000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
    }
    address_ = process_.readLine().trimmed().toStdString();
  }
  ~PrivateBus() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    process_.kill();
    process_.waitForFinished(30000);
  }
  void stop() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
  const std::string& address() const { return address_; }

 private:
  QProcess process_;
  std::string address_;
};

// The desktop's accessibility services on a session bus: accessibility is on, and its bus is at
// `accessibilityBus`.
class StandInServices : public QDBusVirtualObject {
 public:
  StandInServices(const std::string& sessionBus, std::string accessibilityBus)
      : connection_(QDBusConnection::connectToBus(QString::fromStdString(sessionBus), "stand-in-services")),
        accessibilityBus_(std::move(accessibilityBus)) {
    connection_.registerVirtualObject("/org/a11y/bus", this);
    connection_.registerService("org.a11y.Bus");
  }
  ~StandInServices() override { QDBusConnection::disconnectFromBus("stand-in-services"); }
  bool up() const { return connection_.isConnected(); }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QVariantList reply;
    if (message.member() == "GetAddress") reply << QString::fromStdString(accessibilityBus_);
    if (message.member() == "Get") reply << QVariant::fromValue(QDBusVariant(true));
    connection.send(reply.isEmpty() ? message.createErrorReply(QDBusError::UnknownMethod, message.member())
                                    : message.createReply(reply));
    return true;
  }

 private:
  QDBusConnection connection_;
  std::string accessibilityBus_;
};

// One HalvexDesk on `display`, with the buses given (an empty address: none) and nothing of the
// machine's own desktop.
class Desk {
 public:
  Desk(const std::string& display, const std::string& sessionBus, const std::string& accessibilityBus,
       const TempFolder& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY",
                             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
      environment.remove(name);
    if (!sessionBus.empty()) environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(sessionBus));
    if (!accessibilityBus.empty()) environment.insert("AT_SPI_BUS_ADDRESS", QString::fromStdString(accessibilityBus));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path() + "/run"));   // no user bus there
    environment.insert("HOME", QString::fromStdString(folder.path()));
    environment.insert("HVX_DATA_DIR", QString::fromStdString(folder.path() + "/data"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.path() + "/config"));
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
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
  StandInServices services(session.address(), stopped.address());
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
    WriteFile(home.path() + "/run/.keep", "");
    Desk desk(display->display(), c.sessionBus, c.accessibilityBus, home);
    EXPECT_TRUE(waitFor([&] { return showsTheMainWindow(*display) || !desk.running(); }) &&
                showsTheMainWindow(*display))
        << "no main window";
    desk.terminate();
    EXPECT_TRUE(waitFor([&] { return !desk.running(); })) << "the program did not end when asked";
  }
}

}  // namespace
}  // namespace hvx::desk
