#pragma once
// A desktop's buses, stood in for by a test: a socket that takes connections and never answers,
// a dbus-daemon of the test's own (that can be stopped, as with SIGSTOP), and the desktop's
// accessibility services on a session bus. Header only: a test that includes it links Qt's DBus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace hvx::testsupport {

// A socket that takes connections (the kernel queues them) and never answers.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) {   // a local socket at `path`
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0)
      address_ = "unix:path=" + path;
  }
  SilentSocket() {   // a TCP port of the loopback address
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
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  // "" when the socket could not be made.
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// A dbus-daemon (`daemon`) with the session bus's rules on a socket in `folder`, ended with the object.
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
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // As SIGSTOP leaves a bus: its socket takes connections, nothing answers.
  void stop() { ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP); }
  // "" when the daemon did not start.
  const std::string& address() const { return address_; }

 private:
  QProcess process_;
  std::string address_;
};

// The desktop's accessibility services on a session bus: org.a11y.Bus says whether accessibility
// is on (both flags of its status) and that its bus is at `accessibilityBus`. It answers while
// the test's event loop turns.
class StandInServices : public QDBusVirtualObject {
 public:
  StandInServices(const std::string& sessionBus, std::string accessibilityBus, bool on)
      : connection_(QDBusConnection::connectToBus(QString::fromStdString(sessionBus), "stand-in-services")),
        accessibilityBus_(std::move(accessibilityBus)),
        on_(on) {
    connection_.registerVirtualObject("/org/a11y/bus", this);
    connection_.registerService("org.a11y.Bus");
  }
  ~StandInServices() override { QDBusConnection::disconnectFromBus("stand-in-services"); }
  bool up() const { return connection_.isConnected(); }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    QVariantList reply;
    if (message.member() == "GetAddress") reply << QString::fromStdString(accessibilityBus_);
    if (message.member() == "Get") reply << QVariant::fromValue(QDBusVariant(on_));
    connection.send(reply.isEmpty() ? message.createErrorReply(QDBusError::UnknownMethod, message.member())
                                    : message.createReply(reply));
    return true;
  }

 private:
  QDBusConnection connection_;
  std::string accessibilityBus_;
  bool on_;
};

// This process's environment for a window program on `display` (xcb) with the buses given (""
// none) and nothing of the machine's own desktop: `home` its home folder, with an empty runtime
// folder of its own there (no user bus).
inline QProcessEnvironment desktopOf(const std::string& display, const std::string& sessionBus,
                                     const std::string& accessibilityBus, const std::string& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
    environment.remove(name);
  if (!sessionBus.empty()) environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(sessionBus));
  if (!accessibilityBus.empty()) environment.insert("AT_SPI_BUS_ADDRESS", QString::fromStdString(accessibilityBus));
  ::mkdir((home + "/run").c_str(), 0700);
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home + "/run"));
  environment.insert("HOME", QString::fromStdString(home));
  environment.insert("DISPLAY", QString::fromStdString(display));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  return environment;
}

}  // namespace hvx::testsupport
