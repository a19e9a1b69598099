// Whether a screen reader runs: the program's watch and its fake, and the desktop's watch over a
// private session bus and accessibility bus of the test's own (dbus-daemon), where stand-ins of the
// accessibility bus's status and the registry's keyboard listeners answer as the desktop's do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include "platform/fakes/fake_screen_reader_watch.h"
#include "platform/qt/desktop_screen_reader_watch.h"
#include "platform/qt/screen_reader_watch.h"
#include "tests/platform/listened_key.h"
#include "tests/support/command.h"
#include "tests/support/scoped_env.h"

// A keystroke listener as the registry lists it, a(souua(iisi)u(bbb)).
struct KeystrokeListener {
  QString bus;
  QDBusObjectPath path{QStringLiteral("/org/a11y/atspi/listeners/0")};
  uint kinds = 0, types = 3;
  QList<ListenedKey> keys;
  uint mask = 255;
  bool synchronous = true, preemptive = true, global = false;
};
Q_DECLARE_METATYPE(KeystrokeListener)

QDBusArgument& operator<<(QDBusArgument& out, const KeystrokeListener& l) {
  out.beginStructure();
  out << l.bus << l.path << l.kinds << l.types << l.keys << l.mask;
  out.beginStructure();
  out << l.synchronous << l.preemptive << l.global;
  out.endStructure();
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, KeystrokeListener& l) {
  in.beginStructure();
  in >> l.bus >> l.path >> l.kinds >> l.types >> l.keys >> l.mask;
  in.beginStructure();
  in >> l.synchronous >> l.preemptive >> l.global;
  in.endStructure();
  in.endStructure();
  return in;
}

namespace hvx::platform::qt {
namespace {

using fakes::FakeScreenReaderWatch;
using hvx::testsupport::ScopedEnv;

bool waitFor(const std::function<bool()>& done, int milliseconds = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// A program run beside the test (reader_watch_peer.cpp), ended when its input closes and killed
// with the test at the latest.
class Peer {
 public:
  Peer(const char* mode, const QString& bus) {
    process_.start(QStringLiteral(HVX_READER_WATCH_PEER), {QLatin1String(mode), bus});
    process_.waitForStarted(30000);
  }
  ~Peer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(30000);
  }
  // The first line it printed ("" if it printed none and ended). The waits handle this
  // program's events, so the stand-ins here answer the peer meanwhile.
  QString firstLine() {
    waitFor([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; });
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
  }
  void closeInput() { process_.closeWriteChannel(); }
  void kill() {   // as a crash or `kill -9` ends a program: nothing dropped on the way out
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    endsWithin(30000);
  }
  bool endsWithin(int milliseconds) {
    return waitFor([&] { return process_.state() == QProcess::NotRunning; }, milliseconds);
  }
  bool endedWell() const { return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0; }

 private:
  QProcess process_;
};

// What a watch told, in order.
struct Told {
  explicit Told(ScreenReaderWatch& watch) {
    QObject::connect(&watch, &ScreenReaderWatch::readerChanged, [this](bool runs) { changes.push_back(runs); });
  }
  std::vector<bool> changes;
};

TEST(ScreenReaderWatch, TellsEachComingAndGoingOnce) {
  FakeScreenReaderWatch watch;
  Told told(watch);
  EXPECT_FALSE(watch.readerRuns());
  for (bool runs : {true, true, false, false, true}) watch.setReaderRuns(runs);
  EXPECT_EQ(told.changes, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(watch.readerRuns());
}

TEST(ScreenReaderWatch, AnInstalledWatchStandsInForTheDesktopsUntilRemoved) {
  ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScreenReaderWatch& desktop = screenReaderWatch();
  EXPECT_FALSE(desktop.readerRuns());
  {
    FakeScreenReaderWatch fake;
    fake.setReaderRuns(true);
    EXPECT_EQ(&screenReaderWatch(), &fake);
    EXPECT_TRUE(screenReaderWatch().readerRuns());
  }
  EXPECT_EQ(&screenReaderWatch(), &desktop);
}

// Where the session bus is looked for: the address given, else the user's bus socket, else none
// (and then nothing is asked and no bus is started).
TEST(DesktopSessionBusAddress, IsTheGivenOneOrTheUsersSocketOrNone) {
  QTemporaryDir withSocket, withFile, empty;
  ASSERT_TRUE(withSocket.isValid() && withFile.isValid() && empty.isValid());
  const QString socketPath = withSocket.filePath(QStringLiteral("bus"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  qstrncpy(address.sun_path, socketPath.toLocal8Bit().constData(), sizeof address.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  QFile file(withFile.filePath(QStringLiteral("bus")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  struct Case {
    const char* given;
    QString runtime;
    QString expected;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", withSocket.path(), QStringLiteral("unix:path=/run/user/1000/bus")},
      {nullptr, withSocket.path(), QStringLiteral("unix:path=") + socketPath},
      {"", withSocket.path(), QStringLiteral("unix:path=") + socketPath},
      {nullptr, withFile.path(), QString()},
      {nullptr, empty.path(), QString()},
      {nullptr, QString(), QString()},
  };
  for (const Case& c : cases) {
    ScopedEnv given("DBUS_SESSION_BUS_ADDRESS", c.given);
    const QByteArray runtime = c.runtime.toLocal8Bit();
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtime.isNull() ? nullptr : runtime.constData());
    EXPECT_EQ(desktopSessionBusAddress(), c.expected) << (c.given ? c.given : "(unset)") << " " << runtime.constData();
  }
  ::close(fd);
}

TEST(DesktopScreenReaderWatch, WithoutASessionBusNoReaderRuns) {
  DesktopScreenReaderWatch watch{QString()};
  EXPECT_FALSE(watch.readerRuns());
}

// A bus that takes connections and never answers: they wait in its queue, never accepted.
class SilentBus {
 public:
  SilentBus() {
    if (!folder_.isValid()) return;
    path_ = QFile::encodeName(folder_.filePath(QStringLiteral("silent")));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path_.constData(), sizeof address.sun_path);
    listens_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd_, 4) == 0;
  }
  ~SilentBus() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool listens() const { return listens_; }
  int fd() const { return fd_; }
  QString address() const { return QStringLiteral("unix:path=") + QString::fromLocal8Bit(path_); }

 private:
  QTemporaryDir folder_;
  QByteArray path_;
  int fd_ = -1;
  bool listens_ = false;
};

// A bus that takes the connection and never answers holds neither the watch's maker nor the
// window's events: the watch is there at once, still with no reader, while its join waits.
TEST(DesktopScreenReaderWatch, ASilentBusHoldsNothing) {
  SilentBus bus;
  ASSERT_TRUE(bus.listens());
  DesktopScreenReaderWatch watch{bus.address()};
  const int fd = bus.fd();
  bool turned = false;
  QTimer::singleShot(0, [&] { turned = true; });
  int joining = -1;
  ASSERT_TRUE(waitFor([&] { return (joining = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; }));
  EXPECT_TRUE(waitFor([&] { return turned; }));
  EXPECT_FALSE(watch.readerRuns());
  // The join still waits for the bus's answer (its connection open), while all the above ran.
  char greeting[256];
  ssize_t got = 0;
  while ((got = ::read(joining, greeting, sizeof greeting)) > 0) {
  }
  EXPECT_TRUE(got < 0 && errno == EAGAIN) << "the join had given up";
  ::close(joining);   // the waiting join ends on the closed connection
}

// A program whose watch still waits to join a bus that took the connection and never answers
// ends when asked all the same.
TEST(DesktopScreenReaderWatch, ASilentBusHoldsNotTheProgramsExit) {
  SilentBus bus;
  ASSERT_TRUE(bus.listens());
  Peer program("watch", bus.address());
  int joining = -1;
  ASSERT_TRUE(waitFor([&] { return (joining = ::accept4(bus.fd(), nullptr, nullptr, SOCK_NONBLOCK)) >= 0; }));
  program.closeInput();
  EXPECT_TRUE(program.endsWithin(60000)) << "the program's exit waits for the bus";
  EXPECT_TRUE(program.endedWell());
  ::close(joining);
}

// A bus of the test's own: a dbus-daemon with the session bus's rules on a socket in a folder of
// its own, ended with the object; restarted, it listens at the same address.
class PrivateBus {
 public:
  PrivateBus() { start(); }
  ~PrivateBus() { stop(); }
  const QString& address() const { return address_; }
  void restart() {
    stop();
    start();
  }

 private:
  void start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !folder_.isValid()) return;
    QFile::remove(folder_.filePath(QStringLiteral("bus")));
    process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--address=unix:path=") + folder_.filePath(QStringLiteral("bus")),
                            QStringLiteral("--print-address=1")});
    if (!process_.waitForStarted(30000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
    }
    address_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
  }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished(30000);
  }

  QTemporaryDir folder_;
  QProcess process_;
  QString address_;
};

// Answers calls on one path with `answer`; an empty answer is "no such method".
class StandInObject : public QDBusVirtualObject {
 public:
  using Answer = std::function<QVariantList(const QDBusMessage&)>;
  explicit StandInObject(Answer answer) : answer_(std::move(answer)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    ++calls;
    const QVariantList reply = answer_(message);
    connection.send(reply.isEmpty() ? message.createErrorReply(QDBusError::UnknownMethod, message.member())
                                    : message.createReply(reply));
    return true;
  }
  int calls = 0;

 private:
  Answer answer_;
};

// The desktop's accessibility services, stood in for: on the session bus org.a11y.Bus with the
// desktop's screen-reader flag and the accessibility bus's address; on the accessibility bus the
// registry's list of keystroke listeners. A change is announced as the desktop's services do.
class StandInDesktop {
 public:
  StandInDesktop() {
    qDBusRegisterMetaType<ListenedKey>();
    qDBusRegisterMetaType<QList<ListenedKey>>();
    qDBusRegisterMetaType<KeystrokeListener>();
    qDBusRegisterMetaType<QList<KeystrokeListener>>();
    joinSession();
    joinAccessibilityBus();
  }
  ~StandInDesktop() {
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-session"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-a11y"));
  }
  bool up() const { return session_.isConnected() && accessibility_.isConnected(); }

  void startAccessibilityBus() {
    busStarted_ = true;
    session_.registerService(QStringLiteral("org.a11y.Bus"));
  }
  void stopAccessibilityBus() {
    busStarted_ = false;
    session_.unregisterService(QStringLiteral("org.a11y.Bus"));
  }
  int flagAsked() const { return status_.calls; }
  int keyboardAsked() const { return keyboard_.calls; }
  bool lists(const QString& bus) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const KeystrokeListener& l) { return l.bus == bus; });
  }

  void setFlag(bool on, bool announce = true) {
    flag_ = on;
    if (!announce) return;
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.a11y.Status") << QVariantMap{{QStringLiteral("ScreenReaderEnabled"), on}}
            << QStringList{};
    session_.send(changed);
  }
  // A program takes the keyboard (or lets it go): its keystroke listener is listed, and the
  // registry announces the event listeners it registers beside it.
  // The program here is one on the bus: the stand-in's own connection.
  void setKeyboardTaken(bool taken, bool announce = true) {
    listeners_.clear();
    KeystrokeListener reader;
    reader.bus = accessibility_.baseService();
    if (taken) listeners_ << reader;
    if (!announce) return;
    QDBusMessage changed = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
        taken ? QStringLiteral("EventListenerRegistered") : QStringLiteral("EventListenerDeregistered"));
    changed << reader.bus << QStringLiteral("Object:StateChanged:Focused") << QStringList{};
    accessibility_.send(changed);
  }

  // The bus ends and starts again at its address, as after a crash; every connection to it is
  // lost, and the desktop's services join the new one.
  void restartSessionBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-session"));
    sessionBus.restart();
    joinSession();
  }
  void restartAccessibilityBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-a11y"));
    accessibilityBus.restart();
    joinAccessibilityBus();
  }

  // A signal the watch listens for, carrying a descriptor, as a program on the accessibility bus
  // may send; false when this connection cannot send one.
  bool announceWithDescriptor() {
    if (!(accessibility_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) return false;
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/atspi/registry"),
                                                      QStringLiteral("org.a11y.atspi.Registry"),
                                                      QStringLiteral("EventListenerRegistered"));
    changed << accessibility_.baseService() << QStringLiteral("Object:StateChanged:Focused")
            << QVariant::fromValue(QDBusUnixFileDescriptor(STDERR_FILENO));
    return accessibility_.send(changed);
  }
  // Another program registers an event listener: the registry says so, and nothing else changes.
  void announceEventListener() {
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/atspi/registry"),
                                                      QStringLiteral("org.a11y.atspi.Registry"),
                                                      QStringLiteral("EventListenerRegistered"));
    changed << QStringLiteral(":1.999") << QStringLiteral("Object:StateChanged:Focused") << QStringList{};
    accessibility_.send(changed);
  }
  int listingsAsked() const { return listingsAsked_; }

  PrivateBus sessionBus, accessibilityBus;

 private:
  void joinSession() {
    session_ = QDBusConnection::connectToBus(sessionBus.address(), QStringLiteral("stand-in-session"));
    session_.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &status_);
    if (busStarted_) session_.registerService(QStringLiteral("org.a11y.Bus"));
  }
  void joinAccessibilityBus() {
    accessibility_ = QDBusConnection::connectToBus(accessibilityBus.address(), QStringLiteral("stand-in-a11y"));
    accessibility_.registerService(QStringLiteral("org.a11y.atspi.Registry"));
    accessibility_.registerVirtualObject(QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"), &keyboard_);
  }

  QDBusConnection session_{QString()}, accessibility_{QString()};
  bool busStarted_ = false;
  int listingsAsked_ = 0;
  bool flag_ = false;
  QList<KeystrokeListener> listeners_;
  StandInObject status_{[this](const QDBusMessage& m) -> QVariantList {
    if (m.member() == QLatin1String("GetAddress")) return {accessibilityBus.address()};
    if (m.member() == QLatin1String("Get") && m.arguments().value(1).toString() == QLatin1String("ScreenReaderEnabled"))
      return {QVariant::fromValue(QDBusVariant(flag_))};
    return {};
  }};
  // A program that registers a keystroke listener is listed under its bus name, and the registry
  // says so on the listeners' interface; it stays listed until it drops the listener itself,
  // whether or not it is still on the bus.
  StandInObject keyboard_{[this](const QDBusMessage& m) -> QVariantList {
    if (m.member() == QLatin1String("GetKeystrokeListeners")) {
      ++listingsAsked_;
      return {QVariant::fromValue(listeners_)};
    }
    const bool registers = m.member() == QLatin1String("RegisterKeystrokeListener");
    if (!registers && m.member() != QLatin1String("DeregisterKeystrokeListener")) return {};
    KeystrokeListener listener;
    listener.bus = m.service();
    if (registers) listeners_ << listener;
    else listeners_.removeIf([&](const KeystrokeListener& l) { return l.bus == listener.bus; });
    QDBusMessage said = QDBusMessage::createSignal(
        QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"), QStringLiteral("org.a11y.atspi.DeviceEventListener"),
        registers ? QStringLiteral("KeystrokeListenerRegistered") : QStringLiteral("KeystrokeListenerDeregistered"));
    said << QVariant::fromValue(listener);
    accessibility_.send(said);
    return {true};
  }};
};

class DesktopWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
      GTEST_FAIL() << "dbus-daemon is missing: ./test.sh's set-up installs it with the package dbus-daemon "
                      "(scripts/packages.txt); the desktop's buses are stood in for with it";
    desktop_ = std::make_unique<StandInDesktop>();
    ASSERT_TRUE(desktop_->up()) << "the private buses did not start";
  }
  void TearDown() override {
    watch_.reset();
    desktop_.reset();
  }
  DesktopScreenReaderWatch& watch() {
    if (!watch_) watch_ = std::make_unique<DesktopScreenReaderWatch>(desktop_->sessionBus.address());
    return *watch_;
  }
  StandInDesktop& desktop() { return *desktop_; }

 private:
  std::unique_ptr<StandInDesktop> desktop_;
  std::unique_ptr<DesktopScreenReaderWatch> watch_;
};

// The desktop's setting starts the reader with the flag, and switching it off ends the reader.
TEST_F(DesktopWatch, FollowsTheDesktopsScreenReaderFlag) {
  desktop().startAccessibilityBus();
  desktop().setFlag(true, false);
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  desktop().setFlag(false);
  EXPECT_TRUE(waitFor([&] { return !watch().readerRuns(); }));
  desktop().setFlag(true);
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
}

// A reader started by hand leaves the flag off but takes the keyboard from its start to its end.
TEST_F(DesktopWatch, FollowsAProgramThatTakesTheKeyboard) {
  desktop().startAccessibilityBus();
  desktop().setKeyboardTaken(true);
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  desktop().setKeyboardTaken(false);
  EXPECT_TRUE(waitFor([&] { return !watch().readerRuns(); }));
  desktop().setKeyboardTaken(true);
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
}

// The accessibility bus may be started after the program (for a reader that starts later) or
// stopped while it runs; each time it comes, the watch asks it afresh.
TEST_F(DesktopWatch, AnAccessibilityBusThatComesLaterIsAsked) {
  Told told(watch());
  desktop().startAccessibilityBus();
  ASSERT_TRUE(waitFor([&] { return desktop().flagAsked() > 0 && desktop().keyboardAsked() > 0; }));
  EXPECT_FALSE(watch().readerRuns());
  desktop().stopAccessibilityBus();
  desktop().setKeyboardTaken(true, false);   // only the bus's coming tells of it
  desktop().startAccessibilityBus();
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  EXPECT_EQ(told.changes, std::vector<bool>{true});
}

// A reader that only takes the keyboard, registering no event listener, is seen coming; one that
// quits, dropping its listener, is seen going.
TEST_F(DesktopWatch, SeesAReaderThatOnlyTakesKeystrokesComeAndGo) {
  Told told(watch());
  desktop().startAccessibilityBus();
  ASSERT_TRUE(waitFor([&] { return desktop().keyboardAsked() > 0; }));
  Peer reader("reader", desktop().accessibilityBus.address());
  ASSERT_FALSE(reader.firstLine().isEmpty()) << "the stand-in reader did not register";
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  reader.closeInput();
  ASSERT_TRUE(reader.endsWithin(30000));
  EXPECT_TRUE(waitFor([&] { return !watch().readerRuns(); }));
  EXPECT_EQ(told.changes, (std::vector<bool>{true, false}));
}

// A reader killed (or crashed) drops nothing: the registry still lists its keystroke listener,
// but the program has left the bus, and so no reader runs.
TEST_F(DesktopWatch, AReaderKilledWithoutDroppingItsListenerIsGone) {
  desktop().startAccessibilityBus();
  Peer reader("reader", desktop().accessibilityBus.address());
  const QString name = reader.firstLine();
  ASSERT_FALSE(name.isEmpty()) << "the stand-in reader did not register";
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  reader.kill();
  EXPECT_TRUE(desktop().lists(name));
  EXPECT_TRUE(waitFor([&] { return !watch().readerRuns(); }));
}

// A message carrying a descriptor, sent where the watch listens, leaves the watch on the bus: a
// reader that comes afterwards is seen.
TEST_F(DesktopWatch, AMessageCarryingADescriptorLeavesTheWatchOnTheBus) {
  watch();
  desktop().startAccessibilityBus();
  ASSERT_TRUE(waitFor([&] { return desktop().listingsAsked() > 0; })) << "the watch did not join the accessibility bus";
  ASSERT_TRUE(desktop().announceWithDescriptor()) << "the stand-in cannot send a descriptor";
  Peer reader("reader", desktop().accessibilityBus.address());
  ASSERT_FALSE(reader.firstLine().isEmpty()) << "the stand-in reader did not register";
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
}

// A bus that ends (a crash, a restart) and comes back at its address is joined again, and a
// reader that comes then is seen.
struct EndedBus {
  const char* bus;
  void (StandInDesktop::*restart)();
};
void PrintTo(const EndedBus& ended, std::ostream* out) { *out << ended.bus; }
class ABusThatEnded : public DesktopWatch, public ::testing::WithParamInterface<EndedBus> {};

TEST_P(ABusThatEnded, IsJoinedAgainWhenItIsBack) {
  watch();
  desktop().startAccessibilityBus();
  ASSERT_TRUE(waitFor([&] { return desktop().listingsAsked() > 0; })) << "the watch did not join at first";
  (desktop().*GetParam().restart)();
  ASSERT_TRUE(desktop().up());
  Peer reader("reader", desktop().accessibilityBus.address());
  ASSERT_FALSE(reader.firstLine().isEmpty()) << "the stand-in reader did not register";
  EXPECT_TRUE(waitFor([&] { return watch().readerRuns(); }));
}

INSTANTIATE_TEST_SUITE_P(Buses, ABusThatEnded,
                         ::testing::Values(EndedBus{"AccessibilityBus", &StandInDesktop::restartAccessibilityBus},
                                           EndedBus{"SessionBus", &StandInDesktop::restartSessionBus}),
                         [](const ::testing::TestParamInfo<EndedBus>& info) { return std::string(info.param.bus); });

// dbus-monitor on a bus, printing the calls of the given members with their arguments.
class CallMonitor {
 public:
  CallMonitor(const QString& address, const QStringList& members) {
    const std::string tool = testsupport::requireTool("dbus-monitor", "dbus-bin");
    if (tool.empty()) return;
    QStringList arguments{QStringLiteral("--address"), address};
    for (const QString& member : members) arguments << QStringLiteral("type='method_call',member='%1'").arg(member);
    process_.start(QString::fromStdString(tool), arguments);
    process_.waitForStarted(30000);
  }
  ~CallMonitor() {
    process_.kill();
    process_.waitForFinished(30000);
  }
  // Once the monitor is in place: the bus tells it that it has left its name.
  bool watching() {
    return waitFor([&] { return read().contains(QLatin1String("member=NameLost")) || process_.state() == QProcess::NotRunning; }) &&
           process_.state() == QProcess::Running;
  }
  // The calls of `member` seen so far, each with its first argument.
  QStringList calls(const QString& member) {
    QStringList seen;
    const QStringList lines = read().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      if (!lines[i].startsWith(QLatin1String("method call")) || !lines[i].endsWith(QLatin1String("member=") + member))
        continue;
      seen << (i + 1 < lines.size() ? lines[i + 1].trimmed() : QString());
    }
    return seen;
  }

 private:
  const QString& read() {
    output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
    return output_;
  }
  QProcess process_;
  QString output_;
};

// A reader killed stays listed by the registry through every later change; whether its program
// is on the bus is asked once, however often the registry is listed again.
TEST_F(DesktopWatch, AKilledReadersNameIsAskedAboutOnce) {
  watch();
  desktop().startAccessibilityBus();
  ASSERT_TRUE(waitFor([&] { return desktop().listingsAsked() > 0; }));
  CallMonitor monitor(desktop().accessibilityBus.address(),
                      {QStringLiteral("NameHasOwner"), QStringLiteral("GetKeystrokeListeners")});
  ASSERT_TRUE(monitor.watching());
  const int listingsBefore = desktop().listingsAsked();
  Peer reader("reader", desktop().accessibilityBus.address());
  const QString name = reader.firstLine();
  ASSERT_FALSE(name.isEmpty()) << "the stand-in reader did not register";
  ASSERT_TRUE(waitFor([&] { return watch().readerRuns(); }));
  reader.kill();
  ASSERT_TRUE(waitFor([&] { return !watch().readerRuns(); }));
  for (int change = 0; change < 3; ++change) {
    const int listed = desktop().listingsAsked();
    desktop().announceEventListener();
    ASSERT_TRUE(waitFor([&] { return desktop().listingsAsked() > listed; }));
  }
  EXPECT_TRUE(desktop().lists(name));
  // The watch's calls reach the monitor in the order it made them: once the monitor has seen the
  // last listing, it has seen every question the watch asked before it.
  const int listings = desktop().listingsAsked() - listingsBefore;
  ASSERT_TRUE(waitFor([&] { return monitor.calls(QStringLiteral("GetKeystrokeListeners")).size() >= listings; }));
  const QString asked = QStringLiteral("string \"%1\"").arg(name);
  EXPECT_EQ(monitor.calls(QStringLiteral("NameHasOwner")).count(asked), 1)
      << monitor.calls(QStringLiteral("NameHasOwner")).join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace hvx::platform::qt
